<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_SH_SEPARATOR_BLOCK">
        <source>Separator</source>
        <translation>Separator</translation>
    </message>
    <message id="MSG_SH_ANCHOR_BLOCK">
        <source>Anchor</source>
        <translation>Anchor</translation>
    </message>
    <message id="MSG_SH_STATICTEXT_BLOCK">
        <source>Static text</source>
        <translation>Static text</translation>
    </message>
    <message id="MSG_SH_IMAGE_BLOCK">
        <source>Picture</source>
        <translation>Picture</translation>
    </message>
    <message id="MSG_SH_ANCHOR_BARCODE_BLOCK">
        <source>Anchor barcode</source>
        <translation>Anchor barcode</translation>
    </message>
    <message id="MSG_SH_STATUSBAR_COORD_IN_MM">
        <source>%1, %2 mm</source>
        <extracomment>%1: distance from the left edge in millimeters; %2: distance from the top edge in millimeters</extracomment>
        <translation>%1, %2 mm</translation>
    </message>
    <message id="MSG_SH_DELETE_PAGE_PROMPT">
        <source>Delete the page layout %1 with its blocks?</source>
        <extracomment>%1: the page's title</extracomment>
        <translation>Delete the page layout %1 with its blocks?</translation>
    </message>
    <message id="MSG_SH_PAGE_MOVE_PROMPT">
        <source>Drag %1 before or after another page to change the order of the pages.</source>
        <extracomment>%1: the title of the dragged page</extracomment>
        <translation>Drag %1 before or after another page to change the order of the pages.</translation>
    </message>
    <message id="MSG_SH_ADV_CREATE_ANCHOR_PROMPT">
        <source>Drag a frame to draw the block. Hold Shift to find blocks of this kind in the frame instead.</source>
        <translation>Drag a frame to draw the block. Hold Shift to find blocks of this kind in the frame instead.</translation>
    </message>
    <message id="MSG_SH_CREATE_ANCHOR_PROMPT">
        <source>Drag a frame to draw the block.</source>
        <translation>Drag a frame to draw the block.</translation>
    </message>
    <message id="MSG_SH_ADV_CREATE_FIELD_PROMPT">
        <source>Drag a frame to draw the field's block. Hold Shift to find fields of this kind in the frame instead.</source>
        <translation>Drag a frame to draw the field's block. Hold Shift to find fields of this kind in the frame instead.</translation>
    </message>
    <message id="MSG_SH_CREATE_FIELD_PROMPT">
        <source>Drag a frame to draw the field's block.</source>
        <translation>Drag a frame to draw the field's block.</translation>
    </message>
    <message id="MSG_SH_AUTODETECT_FIELD_NAME">
        <source>Creating the block...</source>
        <translation>Creating the block...</translation>
    </message>
    <message id="MSG_SH_OUTLINE_NAME_PROMPT">
        <source>Drag a frame around the caption whose text names the selected field.</source>
        <translation>Drag a frame around the caption whose text names the selected field.</translation>
    </message>
    <message id="MSG_SH_OUTLINE_TEXT_PROMPT">
        <source>Drag a frame around the text to copy it to the clipboard.</source>
        <translation>Drag a frame around the text to copy it to the clipboard.</translation>
    </message>
    <message id="MSG_SH_DETECTING_BLOCK_NAME">
        <source>Reading the field's name...</source>
        <translation>Reading the field's name...</translation>
    </message>
    <message id="MSG_SH_DETECTING_IMAGE_TEXT">
        <source>Reading the text...</source>
        <translation>Reading the text...</translation>
    </message>
    <message id="MNU_PAGE_EDITOR_POPUP">
        <source>Page layout</source>
        <translation>Page layout</translation>
    </message>
    <message id="MNU_EDIT_CUT">
        <source>Cu&amp;t</source>
        <translation>Cu&amp;t</translation>
    </message>
    <message id="MNU_EDIT_PASTE">
        <source>&amp;Paste</source>
        <translation>&amp;Paste</translation>
    </message>
    <message id="MNU_DUPLICATE_BLOCKS">
        <source>D&amp;uplicate</source>
        <translation>D&amp;uplicate</translation>
    </message>
    <message id="PROMPT_40749">
        <source>Makes copies of the selected blocks, with fields of their own.</source>
        <translation>Makes copies of the selected blocks, with fields of their own.</translation>
    </message>
    <message id="MSG_SH_ADV_AUTODETECT_FIELDS_PROMPT">
        <source>Click a block to find it, drag a rectangle to find the blocks in it; with Shift, choose the kinds of blocks to find.</source>
        <translation>Click a block to find it, drag a rectangle to find the blocks in it; with Shift, choose the kinds of blocks to find.</translation>
    </message>
    <message id="MSG_SH_AUTODETECT_FIELDS_PROMPT">
        <source>Drag a rectangle around the blocks to find.</source>
        <translation>Drag a rectangle around the blocks to find.</translation>
    </message>
    <message id="MSG_SH_AUTODETECT_FIELD_AT_POINT">
        <source>Finding the block at the point...</source>
        <translation>Finding the block at the point...</translation>
    </message>
    <message id="MSG_SH_AUTODETECT_FIELDS_IN_REGION">
        <source>Finding blocks in the rectangle...</source>
        <translation>Finding blocks in the rectangle...</translation>
    </message>
    <message id="MSG_SH_AUTODETECT_FIELDS_IN_PAGE">
        <source>Finding blocks on the page...</source>
        <translation>Finding blocks on the page...</translation>
    </message>
    <message id="MSG_SH_NO_NEW_FIELDS_FOUND">
        <source>No new blocks were found.</source>
        <translation>No new blocks were found.</translation>
    </message>
    <message id="MSG_SH_SELECT_FIELD_TYPE_FOR_SEARCH">
        <source>Kinds of Fields to Find</source>
        <translation>Kinds of Fields to Find</translation>
    </message>
    <message id="MSG_SH_SELECT_ANCHOR_TYPE_FOR_SEARCH">
        <source>Kinds of Anchors to Find</source>
        <translation>Kinds of Anchors to Find</translation>
    </message>
    <message id="MSG_SH_MUST_SELECT_BOX_TYPE">
        <source>Select at least one kind of block.</source>
        <translation>Select at least one kind of block.</translation>
    </message>
    <message id="MSG_SH_DETECT_MARKING_PROCESS">
        <source>Finding how the text is marked...</source>
        <translation>Finding how the text is marked...</translation>
    </message>
    <message id="MSG_SH_BLOCK_REGION_ADJUSTING">
        <source>Fitting the blocks to the image...</source>
        <translation>Fitting the blocks to the image...</translation>
    </message>
    <message id="MNU_AUTODETECT_FIELD_NAME">
        <source>Suggest &amp;Name</source>
        <translation>Suggest &amp;Name</translation>
    </message>
    <message id="MNU_DETECT_MARKING">
        <source>Detect &amp;Marking</source>
        <translation>Detect &amp;Marking</translation>
    </message>
    <message id="MNU_ADJUST_BLOCK_REGIONS">
        <source>&amp;Fit to Image</source>
        <translation>&amp;Fit to Image</translation>
    </message>
    <message id="PROMPT_40743">
        <source>Names the field of the selected block after the caption printed beside it.</source>
        <translation>Names the field of the selected block after the caption printed beside it.</translation>
    </message>
    <message id="PROMPT_40306">
        <source>Finds how the text of the selected text blocks is marked on the form.</source>
        <translation>Finds how the text of the selected text blocks is marked on the form.</translation>
    </message>
    <message id="PROMPT_40304">
        <source>Fits the regions of the selected blocks to what is printed there.</source>
        <translation>Fits the regions of the selected blocks to what is printed there.</translation>
    </message>
    <message id="MSG_SH_DETECTING_VERTICAL_SPLITTERS">
        <source>Finding the column borders of the tables...</source>
        <translation>Finding the column borders of the tables...</translation>
    </message>
    <message id="MSG_SH_DETECTING_HORIZONTCAL_SPLITTERS">
        <source>Finding the row borders of the tables...</source>
        <translation>Finding the row borders of the tables...</translation>
    </message>
    <message id="MNU_DETECT_VERTICAL_SPLITTERS">
        <source>Detect &amp;Column Splitters</source>
        <translation>Detect &amp;Column Splitters</translation>
    </message>
    <message id="MNU_DETECT_HORIZONTAL_SPLITTERS">
        <source>Detect &amp;Row Splitters</source>
        <translation>Detect &amp;Row Splitters</translation>
    </message>
    <message id="PROMPT_40469">
        <source>Adds a column splitter to the selected tables at each vertical rule printed across them.</source>
        <translation>Adds a column splitter to the selected tables at each vertical rule printed across them.</translation>
    </message>
    <message id="PROMPT_40470">
        <source>Adds a row splitter to the selected tables at each horizontal rule printed across them.</source>
        <translation>Adds a row splitter to the selected tables at each horizontal rule printed across them.</translation>
    </message>
</context>
</TS>
