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
        <extracomment>%1: distance from the left edge in millimetres; %2: distance from the top edge in millimetres</extracomment>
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
    <message id="PROMPT_57635">
        <source>Marks the selected block to be moved where it is pasted.</source>
        <translation>Marks the selected block to be moved where it is pasted.</translation>
    </message>
    <message id="PROMPT_40749">
        <source>Makes copies of the selected blocks, with fields of their own.</source>
        <translation>Makes copies of the selected blocks, with fields of their own.</translation>
    </message>
</context>
</TS>
