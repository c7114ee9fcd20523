<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_SH_PAGE_ITEM_TITLE">
        <source>Page %1</source>
        <extracomment>%1: number of the page in the view, from 1</extracomment>
        <translation>Page %1</translation>
    </message>
    <message id="MSG_SH_SELECT_BLOCK_PROMPT">
        <source>Click a block to select it, or drag a frame around blocks to select them. Hold Ctrl to add to the selection.</source>
        <translation>Click a block to select it, or drag a frame around blocks to select them. Hold Ctrl to add to the selection.</translation>
    </message>
    <message id="MSG_SH_ADV_SELECT_BLOCKS_PROMPT">
        <source>Click a block to select it, or a page to make it current; drag a frame around blocks to select them. Hold Ctrl to add to the selection.</source>
        <translation>Click a block to select it, or a page to make it current; drag a frame around blocks to select them. Hold Ctrl to add to the selection.</translation>
    </message>
    <message id="MSG_SH_ZOOM_IN_PROMPT">
        <source>Click to zoom in, or drag a frame to zoom to it. Hold Alt to zoom out.</source>
        <translation>Click to zoom in, or drag a frame to zoom to it. Hold Alt to zoom out.</translation>
    </message>
    <message id="MSG_SH_ZOOM_OUT_PROMPT">
        <source>Click to zoom out.</source>
        <translation>Click to zoom out.</translation>
    </message>
    <message id="MSG_SH_ZOOM_REGION_PROMPT">
        <source>Drag a frame to zoom to it.</source>
        <translation>Drag a frame to zoom to it.</translation>
    </message>
    <message id="MSG_SH_MOVE_BLOCKS_PROMPT">
        <source>Drag to move the selected blocks.</source>
        <translation>Drag to move the selected blocks.</translation>
    </message>
    <message id="MSG_SH_ADV_MOVE_BLOCKS_PROMPT">
        <source>Drag to move the selected blocks. Hold Ctrl to copy them.</source>
        <translation>Drag to move the selected blocks. Hold Ctrl to copy them.</translation>
    </message>
    <message id="MSG_SH_COPY_BLOCKS_PROMPT">
        <source>Drag to copy the selected blocks.</source>
        <translation>Drag to copy the selected blocks.</translation>
    </message>
    <message id="MSG_SH_RESIZE_BLOCKS_PROMPT">
        <source>Drag to change the size of the block.</source>
        <translation>Drag to change the size of the block.</translation>
    </message>
    <message id="MSG_SH_ADD_BLOCK_PART_PROMPT">
        <source>Drag a frame to add it to the block's area. Hold Alt to cut it out instead.</source>
        <translation>Drag a frame to add it to the block's area. Hold Alt to cut it out instead.</translation>
    </message>
    <message id="MSG_SH_CUT_BLOCK_PART_PROMPT">
        <source>Drag a frame to cut it out of the block's area.</source>
        <translation>Drag a frame to cut it out of the block's area.</translation>
    </message>
    <message id="MSG_SH_STATUSBAR_SIZE_IN_MM">
        <source>%1 × %2 mm</source>
        <extracomment>%1: width in millimeters; %2: height in millimeters</extracomment>
        <translation>%1 × %2 mm</translation>
    </message>
    <message id="MSG_SH_REREADING_FIELD">
        <source>Reading the field %1 again...</source>
        <extracomment>%1: the field's name</extracomment>
        <translation>Reading the field %1 again...</translation>
    </message>
    <message id="MSG_SH_MATCH_FIELD_PROMPT">
        <source>Draw the region of a field that has none on this page</source>
        <translation>Draw the region of a field that has none on this page</translation>
    </message>
    <message id="MSG_SH_REREADING_UNRECOGNIZABLE">
        <source>Reading the fields under the exclusion area again...</source>
        <translation>Reading the fields under the exclusion area again...</translation>
    </message>
    <message id="MSG_SH_EXCLUSION_BLOCK">
        <source>Exclusion area</source>
        <translation>Exclusion area</translation>
    </message>
    <message id="MSG_SH_INSTANCE_INDEX_SUFFIX">
        <source>[%1]</source>
        <extracomment>%1: the number of a table row, from 1</extracomment>
        <translation>[%1]</translation>
    </message>
    <message id="MSG_SH_MOVE_SPLITTER_PROMPT">
        <source>Drag the table line to its new place</source>
        <translation>Drag the table line to its new place</translation>
    </message>
    <message id="MSG_SH_NEW_INSTANCE_PROMPT">
        <source>Draw a new instance of the selected field inside its parent field</source>
        <translation>Draw a new instance of the selected field inside its parent field</translation>
    </message>
    <message id="MSG_SH_CONTINUE_REGION_PROMPT">
        <source>Draw a further part of the selected field's region</source>
        <translation>Draw a further part of the selected field's region</translation>
    </message>
    <message id="MSG_SH_NEW_TEXT_COLUMN_LIST_ITEM">
        <source>&lt;New text column&gt;</source>
        <translation>&lt;New text column&gt;</translation>
    </message>
    <message id="MSG_SH_NEW_CHECKMARK_COLUMN_LIST_ITEM">
        <source>&lt;New checkmark column&gt;</source>
        <translation>&lt;New checkmark column&gt;</translation>
    </message>
    <message id="MSG_SH_NEW_BARCODE_COLUMN_LIST_ITEM">
        <source>&lt;New barcode column&gt;</source>
        <translation>&lt;New barcode column&gt;</translation>
    </message>
    <message id="MSG_SH_NEW_PICTURE_COLUMN_LIST_ITEM">
        <source>&lt;New picture column&gt;</source>
        <translation>&lt;New picture column&gt;</translation>
    </message>
    <message id="MSG_SH_NEW_FIELD_LIST_ITEM">
        <source>&lt;New field&gt;</source>
        <translation>&lt;New field&gt;</translation>
    </message>
    <message id="MSG_SH_TEXT_TYPE">
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message id="MSG_SH_ADDRESS_TYPE">
        <source>Address</source>
        <translation>Address</translation>
    </message>
    <message id="MSG_SH_NAME_TYPE">
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message id="MSG_SH_SPECIAL_TYPE">
        <source>Special</source>
        <translation>Special</translation>
    </message>
    <message id="MSG_SH_CUSTOM_TYPE">
        <source>Custom</source>
        <translation>Custom</translation>
    </message>
    <message id="MSG_SH_SIMPLE_CURRENCY_TYPE">
        <source>Currency</source>
        <translation>Currency</translation>
    </message>
    <message id="MSG_SH_DATETIME_TYPE">
        <source>Date and time</source>
        <translation>Date and time</translation>
    </message>
    <message id="MSG_SH_NUMBER_TYPE">
        <source>Number</source>
        <translation>Number</translation>
    </message>
    <message id="MSG_SH_PICTURE_TYPE">
        <source>Picture</source>
        <translation>Picture</translation>
    </message>
    <message id="MSG_SH_BOOLEAN_TYPE">
        <source>Yes or no</source>
        <translation>Yes or no</translation>
    </message>
    <message id="MSG_SH_CHOICE_TYPE">
        <source>Choice</source>
        <translation>Choice</translation>
    </message>
    <message id="MSG_SH_FIELD_PANE_TEXT">
        <source>%1 (%2)</source>
        <extracomment>%1: the title of the page; %2: the name of its page template</extracomment>
        <translation>%1 (%2)</translation>
    </message>
    <message id="MSG_SH_PAGE_TEMPLATE_NAME">
        <source>%1, page %2</source>
        <extracomment>%1: the name of a section of a document definition; %2: the number of the page in it, from 1</extracomment>
        <translation>%1, page %2</translation>
    </message>
    <message id="MSG_SH_NONE_TYPE">
        <source>no type</source>
        <extracomment>data type of a field</extracomment>
        <translation>no type</translation>
    </message>
    <message id="MSG_SH_MOVE_SEPARATOR_PROMPT">
        <source>Drag the table line to its new place</source>
        <translation>Drag the table line to its new place</translation>
    </message>
    <message id="MSG_SH_ADD_SEPARATOR_PROMPT">
        <source>Click with Alt to add a table row line, with Shift to add a column line, or drag along the new line</source>
        <translation>Click with Alt to add a table row line, with Shift to add a column line, or drag along the new line</translation>
    </message>
    <message id="MSG_SH_ADD_HORZ_SEPARATOR_PROMPT">
        <source>Click to add a table row line here</source>
        <translation>Click to add a table row line here</translation>
    </message>
    <message id="MSG_SH_ADD_VERT_SEPARATOR_PROMPT">
        <source>Click to add a table column line here</source>
        <translation>Click to add a table column line here</translation>
    </message>
    <message id="MSG_SH_ADD_SEPARATOR_DRAG_PROMPT">
        <source>Drag along the new table line; drag across a column to cut a new column out of it</source>
        <translation>Drag along the new table line; drag across a column to cut a new column out of it</translation>
    </message>
    <message id="MSG_SH_DELETE_SEPARATOR_PROMPT">
        <source>Click a table line to delete it</source>
        <translation>Click a table line to delete it</translation>
    </message>
    <message id="MSG_SH_MATCH_COLUMN_PROMPT">
        <source>Click a table column or row without field to choose its field or row</source>
        <translation>Click a table column or row without field to choose its field or row</translation>
    </message>
    <message id="MSG_SH_MATCH_POPUP_LIST_ITEM_TEXT">
        <source>Match the new row</source>
        <translation>Match the new row</translation>
    </message>
</context>
</TS>
