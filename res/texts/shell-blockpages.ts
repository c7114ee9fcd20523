<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_SH_ANCHOR_TYPE_BLACKSQUARE">
        <source>Black square</source>
        <extracomment>anchor type</extracomment>
        <translation>Black square</translation>
    </message>
    <message id="MSG_SH_ANCHOR_TYPE_CROSS">
        <source>Cross</source>
        <extracomment>anchor type</extracomment>
        <translation>Cross</translation>
    </message>
    <message id="MSG_SH_ANCHOR_TYPE_LEFTTOPCORNER">
        <source>Top left corner</source>
        <extracomment>anchor type</extracomment>
        <translation>Top left corner</translation>
    </message>
    <message id="MSG_SH_ANCHOR_TYPE_LEFTBOTTOMCORNER">
        <source>Bottom left corner</source>
        <extracomment>anchor type</extracomment>
        <translation>Bottom left corner</translation>
    </message>
    <message id="MSG_SH_ANCHOR_TYPE_RIGHTTOPCORNER">
        <source>Top right corner</source>
        <extracomment>anchor type</extracomment>
        <translation>Top right corner</translation>
    </message>
    <message id="MSG_SH_ANCHOR_TYPE_RIGHTBOTTOMCORNER">
        <source>Bottom right corner</source>
        <extracomment>anchor type</extracomment>
        <translation>Bottom right corner</translation>
    </message>
    <message id="MSG_SH_ANCHOR_TYPE_TIMINGMARKS">
        <source>Timing marks</source>
        <extracomment>anchor type</extracomment>
        <translation>Timing marks</translation>
    </message>
    <message id="MSG_SH_RECOGNIZE_BLOCK_TEXT">
        <source>Reading the block's text...</source>
        <extracomment>status text</extracomment>
        <translation>Reading the block's text...</translation>
    </message>
    <message id="DLG_SH_PROP_SEPARATOR_TEMPLATE_GENERAL_NUMBER_LABEL">
        <source>&amp;Number:</source>
        <extracomment>dialog IDD_SH_PROP_SEPARATOR_TEMPLATE_GENERAL</extracomment>
        <translation>&amp;Number:</translation>
    </message>
    <message id="DLG_SH_PROP_SEPARATOR_TEMPLATE_GENERAL_CTL1271">
        <source>&amp;Separates documents</source>
        <extracomment>dialog IDD_SH_PROP_SEPARATOR_TEMPLATE_GENERAL</extracomment>
        <translation>&amp;Separates documents</translation>
    </message>
    <message id="DLG_SH_PROP_SEPARATOR_TEMPLATE_GENERAL_CTL1242">
        <source>&amp;Check the text beside it</source>
        <extracomment>dialog IDD_SH_PROP_SEPARATOR_TEMPLATE_GENERAL</extracomment>
        <translation>&amp;Check the text beside it</translation>
    </message>
    <message id="DLG_SH_PROP_SEPARATOR_TEMPLATE_GENERAL_TITLE">
        <source>General</source>
        <extracomment>dialog IDD_SH_PROP_SEPARATOR_TEMPLATE_GENERAL</extracomment>
        <translation>General</translation>
    </message>
    <message id="DLG_SH_PROP_ANCHOR_TEMPLATE_GENERAL_NUMBER_LABEL">
        <source>&amp;Number:</source>
        <extracomment>dialog IDD_SH_PROP_ANCHOR_TEMPLATE_GENERAL</extracomment>
        <translation>&amp;Number:</translation>
    </message>
    <message id="DLG_SH_PROP_ANCHOR_TEMPLATE_GENERAL_TYPE_LABEL">
        <source>Anchor &amp;type:</source>
        <extracomment>dialog IDD_SH_PROP_ANCHOR_TEMPLATE_GENERAL</extracomment>
        <translation>Anchor &amp;type:</translation>
    </message>
    <message id="DLG_SH_PROP_ANCHOR_TEMPLATE_GENERAL_CTL1271">
        <source>&amp;Find this anchor first</source>
        <extracomment>dialog IDD_SH_PROP_ANCHOR_TEMPLATE_GENERAL</extracomment>
        <translation>&amp;Find this anchor first</translation>
    </message>
    <message id="DLG_SH_PROP_ANCHOR_TEMPLATE_GENERAL_CTL1242">
        <source>&amp;Check the text beside it</source>
        <extracomment>dialog IDD_SH_PROP_ANCHOR_TEMPLATE_GENERAL</extracomment>
        <translation>&amp;Check the text beside it</translation>
    </message>
    <message id="DLG_SH_PROP_ANCHOR_TEMPLATE_GENERAL_TITLE">
        <source>General</source>
        <extracomment>dialog IDD_SH_PROP_ANCHOR_TEMPLATE_GENERAL</extracomment>
        <translation>General</translation>
    </message>
    <message id="DLG_SH_PROP_ANCHOR_TEXT_TEMPLATE_GENERAL_NUMBER_LABEL">
        <source>&amp;Number:</source>
        <extracomment>dialog IDD_SH_PROP_ANCHOR_TEXT_TEMPLATE_GENERAL</extracomment>
        <translation>&amp;Number:</translation>
    </message>
    <message id="DLG_SH_PROP_ANCHOR_TEXT_TEMPLATE_GENERAL_CTL1271">
        <source>&amp;Find this anchor first</source>
        <extracomment>dialog IDD_SH_PROP_ANCHOR_TEXT_TEMPLATE_GENERAL</extracomment>
        <translation>&amp;Find this anchor first</translation>
    </message>
    <message id="DLG_SH_PROP_ANCHOR_TEXT_TEMPLATE_GENERAL_CTL1242">
        <source>Compare the &amp;text</source>
        <extracomment>dialog IDD_SH_PROP_ANCHOR_TEXT_TEMPLATE_GENERAL</extracomment>
        <translation>Compare the &amp;text</translation>
    </message>
    <message id="DLG_SH_PROP_ANCHOR_TEXT_TEMPLATE_GENERAL_TEXT_LABEL">
        <source>&amp;Text:</source>
        <extracomment>dialog IDD_SH_PROP_ANCHOR_TEXT_TEMPLATE_GENERAL</extracomment>
        <translation>&amp;Text:</translation>
    </message>
    <message id="DLG_SH_PROP_ANCHOR_TEXT_TEMPLATE_GENERAL_CTL1851">
        <source>&amp;Read</source>
        <extracomment>dialog IDD_SH_PROP_ANCHOR_TEXT_TEMPLATE_GENERAL</extracomment>
        <translation>&amp;Read</translation>
    </message>
    <message id="DLG_SH_PROP_ANCHOR_TEXT_TEMPLATE_GENERAL_LEVEL_LABEL">
        <source>&amp;Match level (0 to 100):</source>
        <extracomment>dialog IDD_SH_PROP_ANCHOR_TEXT_TEMPLATE_GENERAL</extracomment>
        <translation>&amp;Match level (0 to 100):</translation>
    </message>
    <message id="DLG_SH_PROP_ANCHOR_TEXT_TEMPLATE_GENERAL_TITLE">
        <source>General</source>
        <extracomment>dialog IDD_SH_PROP_ANCHOR_TEXT_TEMPLATE_GENERAL</extracomment>
        <translation>General</translation>
    </message>
    <message id="DLG_SH_PROP_ANCHOR_BARCODE_TEMPLATE_GENERAL_NUMBER_LABEL">
        <source>&amp;Number:</source>
        <extracomment>dialog IDD_SH_PROP_ANCHOR_BARCODE_TEMPLATE_GENERAL</extracomment>
        <translation>&amp;Number:</translation>
    </message>
    <message id="DLG_SH_PROP_ANCHOR_BARCODE_TEMPLATE_GENERAL_CTL1822">
        <source>&amp;Find this anchor first</source>
        <extracomment>dialog IDD_SH_PROP_ANCHOR_BARCODE_TEMPLATE_GENERAL</extracomment>
        <translation>&amp;Find this anchor first</translation>
    </message>
    <message id="DLG_SH_PROP_ANCHOR_BARCODE_TEMPLATE_GENERAL_CTL1242">
        <source>Compare the &amp;value</source>
        <extracomment>dialog IDD_SH_PROP_ANCHOR_BARCODE_TEMPLATE_GENERAL</extracomment>
        <translation>Compare the &amp;value</translation>
    </message>
    <message id="DLG_SH_PROP_ANCHOR_BARCODE_TEMPLATE_GENERAL_VALUE_LABEL">
        <source>&amp;Value to find:</source>
        <extracomment>dialog IDD_SH_PROP_ANCHOR_BARCODE_TEMPLATE_GENERAL</extracomment>
        <translation>&amp;Value to find:</translation>
    </message>
    <message id="DLG_SH_PROP_ANCHOR_BARCODE_TEMPLATE_GENERAL_CTL1851">
        <source>&amp;Read</source>
        <extracomment>dialog IDD_SH_PROP_ANCHOR_BARCODE_TEMPLATE_GENERAL</extracomment>
        <translation>&amp;Read</translation>
    </message>
    <message id="DLG_SH_PROP_ANCHOR_BARCODE_TEMPLATE_GENERAL_CTL1942">
        <source>Value &amp;may be part of the barcode</source>
        <extracomment>dialog IDD_SH_PROP_ANCHOR_BARCODE_TEMPLATE_GENERAL</extracomment>
        <translation>Value &amp;may be part of the barcode</translation>
    </message>
    <message id="DLG_SH_PROP_ANCHOR_BARCODE_TEMPLATE_GENERAL_TITLE">
        <source>General</source>
        <extracomment>dialog IDD_SH_PROP_ANCHOR_BARCODE_TEMPLATE_GENERAL</extracomment>
        <translation>General</translation>
    </message>
</context>
</TS>
