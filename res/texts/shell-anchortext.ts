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
    <message id="DLG_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION_CTL1290">
        <source>&amp;One type:</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>&amp;One type:</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION_CTL1289">
        <source>&amp;Handprinted</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>&amp;Handprinted</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION_CTL1291">
        <source>&amp;Several types:</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>&amp;Several types:</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION_CTL1293">
        <source>&amp;Text Types...</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>&amp;Text Types...</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION_CTL1219">
        <source>Characters stand &amp;apart</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>Characters stand &amp;apart</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION_CTL1270">
        <source>Te&amp;xt may run over several lines</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>Te&amp;xt may run over several lines</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION_CTL1294">
        <source>Clean the &amp;image before reading</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>Clean the &amp;image before reading</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION_CTL1923">
        <source>&amp;Amount (1 to 30):</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>&amp;Amount (1 to 30):</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION_CTL1295">
        <source>Remove &amp;speckles</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>Remove &amp;speckles</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION_CTL1296">
        <source>Remove &amp;lines</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>Remove &amp;lines</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION_TYPE_GROUP">
        <source>Text type</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>Text type</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION_CHARACTERS_GROUP">
        <source>Characters</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>Characters</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION_CASE_LABEL">
        <source>Letter &amp;case:</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>Letter &amp;case:</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION_ORIENTATION_LABEL">
        <source>Text &amp;orientation:</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>Text &amp;orientation:</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION_PREPROCESSING_GROUP">
        <source>Image preprocessing</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>Image preprocessing</translation>
    </message>
</context>
</TS>
