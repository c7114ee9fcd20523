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
</context>
</TS>
