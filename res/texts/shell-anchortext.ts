<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="DLG_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION_TITLE">
        <source>Recognition</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>Recognition</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION_LANGUAGE_GROUP">
        <source>Recognition language</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>Recognition language</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION_CTL1919">
        <source>&amp;Language...</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>&amp;Language...</translation>
    </message>
    <message id="MSG_SH_ANCHOR_TEXT_DEFINITION_LANGUAGES">
        <source>The recognition languages of the document definition</source>
        <translation>The recognition languages of the document definition</translation>
    </message>
</context>
</TS>
