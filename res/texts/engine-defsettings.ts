<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="ERR_EN_BAD_DEFINITION_SETTING">
        <source>A setting of "%1" is out of its range; nothing was changed.</source>
        <extracomment>%1: the definition or section</extracomment>
        <translation>A setting of "%1" is out of its range; nothing was changed.</translation>
    </message>
    <message id="MSG_EN_HANDPRINT_STYLE_GENERAL">
        <source>General</source>
        <translation>General</translation>
    </message>
    <message id="MSG_EN_HANDPRINT_STYLE_EUROPEAN">
        <source>European</source>
        <translation>European</translation>
    </message>
    <message id="MSG_EN_HANDPRINT_STYLE_AMERICAN">
        <source>American</source>
        <translation>American</translation>
    </message>
    <message id="MSG_EN_HANDPRINT_STYLE_RUSSIAN">
        <source>Russian</source>
        <translation>Russian</translation>
    </message>
</context>
</TS>
