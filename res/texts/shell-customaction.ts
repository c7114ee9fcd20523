<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_SH_FIELD_NAME_COLUMN">
        <source>Field</source>
        <translation>Field</translation>
    </message>
    <message id="MSG_SH_READ_ONLY_COLUMN">
        <source>Read-only</source>
        <translation>Read-only</translation>
    </message>
    <message id="MSG_SH_ALIAS_NAME">
        <source>Alias</source>
        <translation>Alias</translation>
    </message>
    <message id="MSG_SH_INVALID_ALIAS_NAME">
        <source>The alias cannot be used. An alias is a name of letters, digits and &quot;_&quot; that does not begin with a digit, is no word of the script language, and is given to one field only.</source>
        <translation>The alias cannot be used. An alias is a name of letters, digits and &quot;_&quot; that does not begin with a digit, is no word of the script language, and is given to one field only.</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_CUSTOM_ACTION_TITLE">
        <source>Custom Action</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_CUSTOM_ACTION</extracomment>
        <translation>Custom Action</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_CUSTOM_ACTION_CTL2270">
        <source>The field has a &amp;custom action</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_CUSTOM_ACTION</extracomment>
        <translation>The field has a &amp;custom action</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_CUSTOM_ACTION_FIELDS">
        <source>&amp;Fields the script uses:</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_CUSTOM_ACTION</extracomment>
        <translation>&amp;Fields the script uses:</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_CUSTOM_ACTION_CTL2268">
        <source>&amp;Add...</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_CUSTOM_ACTION</extracomment>
        <translation>&amp;Add...</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_CUSTOM_ACTION_CTL2269">
        <source>&amp;Delete</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_CUSTOM_ACTION</extracomment>
        <translation>&amp;Delete</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_CUSTOM_ACTION_CTL1629">
        <source>Edit &amp;Script...</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_CUSTOM_ACTION</extracomment>
        <translation>Edit &amp;Script...</translation>
    </message>
    <message id="DLG_SH_SELECT_ACTION_FIELD_TITLE">
        <source>Add Field</source>
        <extracomment>dialog IDD_SH_SELECT_ACTION_FIELD</extracomment>
        <translation>Add Field</translation>
    </message>
    <message id="DLG_SH_SELECT_ACTION_FIELD_FIELDS">
        <source>&amp;Fields of the definition:</source>
        <extracomment>dialog IDD_SH_SELECT_ACTION_FIELD</extracomment>
        <translation>&amp;Fields of the definition:</translation>
    </message>
    <message id="DLG_SH_SELECT_ACTION_FIELD_ADD">
        <source>&amp;Add</source>
        <extracomment>dialog IDD_SH_SELECT_ACTION_FIELD</extracomment>
        <translation>&amp;Add</translation>
    </message>
    <message id="DLG_SH_SELECT_ACTION_FIELD_CLOSE">
        <source>Close</source>
        <extracomment>dialog IDD_SH_SELECT_ACTION_FIELD</extracomment>
        <translation>Close</translation>
    </message>
    <message id="DLG_SH_EXPORT_FILE_NAMING_TITLE">
        <source>File Naming</source>
        <extracomment>dialog IDD_SH_EXPORT_FILE_NAMING</extracomment>
        <translation>File Naming</translation>
    </message>
    <message id="DLG_SH_EXPORT_FILE_NAMING_TEXT">
        <source>File &amp;name:</source>
        <extracomment>dialog IDD_SH_EXPORT_FILE_NAMING</extracomment>
        <translation>File &amp;name:</translation>
    </message>
    <message id="DLG_SH_EXPORT_FILE_NAMING_PROJECT">
        <source>&amp;Project name</source>
        <extracomment>dialog IDD_SH_EXPORT_FILE_NAMING</extracomment>
        <translation>&amp;Project name</translation>
    </message>
    <message id="DLG_SH_EXPORT_FILE_NAMING_BATCH">
        <source>&amp;Batch name</source>
        <extracomment>dialog IDD_SH_EXPORT_FILE_NAMING</extracomment>
        <translation>&amp;Batch name</translation>
    </message>
    <message id="DLG_SH_EXPORT_FILE_NAMING_SOURCE_FILE">
        <source>&amp;Source file name</source>
        <extracomment>dialog IDD_SH_EXPORT_FILE_NAMING</extracomment>
        <translation>&amp;Source file name</translation>
    </message>
    <message id="DLG_SH_EXPORT_FILE_NAMING_DEFINITION">
        <source>&amp;Document definition name</source>
        <extracomment>dialog IDD_SH_EXPORT_FILE_NAMING</extracomment>
        <translation>&amp;Document definition name</translation>
    </message>
    <message id="DLG_SH_EXPORT_FILE_NAMING_BARCODE">
        <source>Bar&amp;code</source>
        <extracomment>dialog IDD_SH_EXPORT_FILE_NAMING</extracomment>
        <translation>Bar&amp;code</translation>
    </message>
    <message id="DLG_SH_EXPORT_FILE_NAMING_TIME">
        <source>T&amp;ime</source>
        <extracomment>dialog IDD_SH_EXPORT_FILE_NAMING</extracomment>
        <translation>T&amp;ime</translation>
    </message>
    <message id="DLG_SH_EXPORT_FILE_NAMING_INDEX">
        <source>Inde&amp;x fields</source>
        <extracomment>dialog IDD_SH_EXPORT_FILE_NAMING</extracomment>
        <translation>Inde&amp;x fields</translation>
    </message>
    <message id="DLG_SH_EXPORT_FILE_NAMING_INDEX_FIELDS">
        <source>Fields:</source>
        <extracomment>dialog IDD_SH_EXPORT_FILE_NAMING</extracomment>
        <translation>Fields:</translation>
    </message>
    <message id="DLG_SH_EXPORT_FILE_NAMING_CHOOSE_INDEX">
        <source>C&amp;hoose...</source>
        <extracomment>dialog IDD_SH_EXPORT_FILE_NAMING</extracomment>
        <translation>C&amp;hoose...</translation>
    </message>
    <message id="DLG_SH_PROP_PICTURE_EXPORT_TITLE">
        <source>Export</source>
        <extracomment>dialog IDD_SH_PROP_PICTURE_EXPORT</extracomment>
        <translation>Export</translation>
    </message>
    <message id="DLG_SH_PROP_PICTURE_EXPORT_FORMAT">
        <source>&amp;Format:</source>
        <extracomment>dialog IDD_SH_PROP_PICTURE_EXPORT</extracomment>
        <translation>&amp;Format:</translation>
    </message>
    <message id="DLG_SH_PROP_PICTURE_EXPORT_COLOUR">
        <source>&amp;Color:</source>
        <extracomment>dialog IDD_SH_PROP_PICTURE_EXPORT</extracomment>
        <translation>&amp;Color:</translation>
    </message>
    <message id="DLG_SH_PROP_PICTURE_EXPORT_QUALITY">
        <source>&amp;Quality:</source>
        <extracomment>dialog IDD_SH_PROP_PICTURE_EXPORT</extracomment>
        <translation>&amp;Quality:</translation>
    </message>
    <message id="DLG_SH_PROP_PICTURE_EXPORT_CHANGE_RESOLUTION">
        <source>Change &amp;resolution (dpi):</source>
        <extracomment>dialog IDD_SH_PROP_PICTURE_EXPORT</extracomment>
        <translation>Change &amp;resolution (dpi):</translation>
    </message>
    <message id="DLG_SH_PROP_PICTURE_EXPORT_FILE_NAME">
        <source>File name:</source>
        <extracomment>dialog IDD_SH_PROP_PICTURE_EXPORT</extracomment>
        <translation>File name:</translation>
    </message>
    <message id="DLG_SH_PROP_PICTURE_EXPORT_FILE_NAMING">
        <source>File &amp;Naming...</source>
        <extracomment>dialog IDD_SH_PROP_PICTURE_EXPORT</extracomment>
        <translation>File &amp;Naming...</translation>
    </message>
</context>
</TS>
