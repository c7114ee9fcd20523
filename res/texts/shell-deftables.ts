<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_SH_CREATE_COLUMN_PROMPT">
        <source>Click a free part of a table to add a column there</source>
        <translation>Click a free part of a table to add a column there</translation>
    </message>
</context>
</TS>
