<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_SH_ADDING_PAGES">
        <source>Adding pages...</source>
        <extracomment>definition editor</extracomment>
        <translation>Adding pages...</translation>
    </message>
    <message id="MSG_SH_TEMPLATE_MATCHING">
        <source>Fitting blocks to the pages...</source>
        <extracomment>definition editor</extracomment>
        <translation>Fitting blocks to the pages...</translation>
    </message>
    <message id="MSG_SH_SERVICE_FIELD">
        <source>ServiceField</source>
        <extracomment>definition editor</extracomment>
        <translation>ServiceField</translation>
    </message>
    <message id="MSG_SCAN_DIRECTION_VERTICAL">
        <source>Vertical</source>
        <extracomment>scan direction of page analysis</extracomment>
        <translation>Vertical</translation>
    </message>
    <message id="MSG_SCAN_DIRECTION_HORIZONTAL">
        <source>Horizontal</source>
        <extracomment>scan direction of page analysis</extracomment>
        <translation>Horizontal</translation>
    </message>
</context>
</TS>
