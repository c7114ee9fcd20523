<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_SH_NEW_TEXT_COLUMN_LIST_ITEM">
        <source>New text column</source>
        <translation>New text column</translation>
    </message>
    <message id="MSG_SH_NEW_CHECKMARK_COLUMN_LIST_ITEM">
        <source>New checkmark column</source>
        <translation>New checkmark column</translation>
    </message>
    <message id="MSG_SH_NEW_BARCODE_COLUMN_LIST_ITEM">
        <source>New barcode column</source>
        <translation>New barcode column</translation>
    </message>
    <message id="MSG_SH_NEW_PICTURE_COLUMN_LIST_ITEM">
        <source>New picture column</source>
        <translation>New picture column</translation>
    </message>
    <message id="MSG_SH_NEW_FIELD_LIST_ITEM">
        <source>New field</source>
        <translation>New field</translation>
    </message>
    <message id="MSG_SH_ADD_SEPARATOR_DRAG_PROMPT">
        <source>Drag sideways for a horizontal line, downwards for a vertical line or across a column for a new column</source>
        <translation>Drag sideways for a horizontal line, downwards for a vertical line or across a column for a new column</translation>
    </message>
    <message id="MSG_SH_MOVE_SEPARATOR_PROMPT">
        <source>Drag the table line to its new place</source>
        <translation>Drag the table line to its new place</translation>
    </message>
    <message id="MSG_SH_CREATE_COLUMN_PROMPT">
        <source>Click a free part of a table to add a column there</source>
        <translation>Click a free part of a table to add a column there</translation>
    </message>
    <message id="MSG_SH_DELETE_SEPARATOR_PROMPT">
        <source>Click a table line to delete it</source>
        <translation>Click a table line to delete it</translation>
    </message>
    <message id="MSG_SH_ADD_SEPARATOR_PROMPT">
        <source>Drag in a table to add a line; Shift+click adds a vertical line, Alt+click a horizontal one</source>
        <translation>Drag in a table to add a line; Shift+click adds a vertical line, Alt+click a horizontal one</translation>
    </message>
    <message id="MSG_SH_ADD_VERT_SEPARATOR_PROMPT">
        <source>Click to add a vertical line to the table</source>
        <translation>Click to add a vertical line to the table</translation>
    </message>
    <message id="MSG_SH_ADD_HORZ_SEPARATOR_PROMPT">
        <source>Click to add a horizontal line to the table</source>
        <translation>Click to add a horizontal line to the table</translation>
    </message>
</context>
</TS>
