<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_SH_FILE_PREFIX_EMPTY">
        <source>Please type a file name.</source>
        <extracomment>a file name or template is empty</extracomment>
        <translation>Please type a file name.</translation>
    </message>
    <message id="MSG_SH_MISSING_RIGHT_BROKEN_BRACKET">
        <source>A "&lt;" in the file name is not closed by a "&gt;".</source>
        <extracomment>template check</extracomment>
        <translation>A "&lt;" in the file name is not closed by a "&gt;".</translation>
    </message>
    <message id="MSG_SH_UNKNOWN_TAG">
        <source>"%1" is not a tag of file names.</source>
        <extracomment>%1: the bracketed text</extracomment>
        <translation>"%1" is not a tag of file names.</translation>
    </message>
    <message id="MSG_SH_TEMPLATE_CANNOT_CONTAIN_SUBFOLDERS">
        <source>Names of image files cannot hold subfolders ("\" or the import subfolder).</source>
        <extracomment>template check</extracomment>
        <translation>Names of image files cannot hold subfolders ("\" or the import subfolder).</translation>
    </message>
    <message id="MSG_SH_UNKNOWN_INDEX_FIELD">
        <source>The index field "%1" does not exist.</source>
        <extracomment>%1: the name as typed</extracomment>
        <translation>The index field "%1" does not exist.</translation>
    </message>
    <message id="MSG_SH_TAG_DOES_NOT_CONTAIN_INDEX_FIELDS">
        <source>The index tag names no field.</source>
        <extracomment>template check</extracomment>
        <translation>The index tag names no field.</translation>
    </message>
    <message id="MSG_SH_REGISTRATION_PARAMETER_NAME_IS_EMPTY">
        <source>The registration parameter tag names no parameter.</source>
        <extracomment>template check</extracomment>
        <translation>The registration parameter tag names no parameter.</translation>
    </message>
    <message id="MSG_SH_FILE_PREFIX_INVALID">
        <source>A file name cannot hold these characters: %1</source>
        <extracomment>%1: the characters, separated by blanks</extracomment>
        <translation>A file name cannot hold these characters: %1</translation>
    </message>
    <message id="MSG_SH_TEMPLATE_OUTSIDE_EXPORT_FOLDER">
        <source>Files must stay inside the export folder: a name cannot begin with "/" or hold a level "..".</source>
        <extracomment>template check</extracomment>
        <translation>Files must stay inside the export folder: a name cannot begin with "/" or hold a level "..".</translation>
    </message>
    <message id="MSG_SH_EXPORT_CSV">
        <source>Comma-separated (CSV)</source>
        <extracomment>data format</extracomment>
        <translation>Comma-separated (CSV)</translation>
    </message>
    <message id="MSG_SH_EXPORT_DBF">
        <source>dBASE (DBF)</source>
        <extracomment>data format</extracomment>
        <translation>dBASE (DBF)</translation>
    </message>
    <message id="MSG_SH_EXPORT_XML">
        <source>XML</source>
        <extracomment>data format</extracomment>
        <translation>XML</translation>
    </message>
    <message id="MSG_SH_EXPORT_XLS">
        <source>Excel (XLS)</source>
        <extracomment>data format</extracomment>
        <translation>Excel (XLS)</translation>
    </message>
    <message id="MSG_SH_EXPORT_RMAKET">
        <source>Report layout</source>
        <extracomment>data format</extracomment>
        <translation>Report layout</translation>
    </message>
    <message id="MSG_SH_EXPORT_PDF">
        <source>PDF</source>
        <extracomment>data format</extracomment>
        <translation>PDF</translation>
    </message>
    <message id="MSG_SH_EXPORT_IMAGE_FORMAT_TIF">
        <source>TIFF</source>
        <extracomment>image format</extracomment>
        <translation>TIFF</translation>
    </message>
    <message id="MSG_SH_EXPORT_IMAGE_FORMAT_JPG">
        <source>JPEG</source>
        <extracomment>image format</extracomment>
        <translation>JPEG</translation>
    </message>
    <message id="MSG_SH_EXPORT_IMAGE_FORMAT_PDF">
        <source>PDF</source>
        <extracomment>image format</extracomment>
        <translation>PDF</translation>
    </message>
    <message id="MSG_SH_EXPORT_IMAGE_FORMAT_BMP">
        <source>BMP</source>
        <extracomment>image format</extracomment>
        <translation>BMP</translation>
    </message>
    <message id="MSG_SH_EXPORT_IMAGE_FORMAT_J2K">
        <source>JPEG 2000</source>
        <extracomment>image format</extracomment>
        <translation>JPEG 2000</translation>
    </message>
    <message id="MSG_SH_EXPORT_IMAGE_FORMAT_PCX">
        <source>PCX</source>
        <extracomment>image format</extracomment>
        <translation>PCX</translation>
    </message>
    <message id="MSG_SH_EXPORT_IMAGE_FORMAT_PNG">
        <source>PNG</source>
        <extracomment>image format</extracomment>
        <translation>PNG</translation>
    </message>
    <message id="MSG_SH_EXPORT_IMAGE_QUALITY_BEST">
        <source>Best (lossless)</source>
        <extracomment>image quality</extracomment>
        <translation>Best (lossless)</translation>
    </message>
    <message id="MSG_SH_EXPORT_IMAGE_QUALITY_HIGH">
        <source>High</source>
        <extracomment>image quality</extracomment>
        <translation>High</translation>
    </message>
    <message id="MSG_SH_EXPORT_IMAGE_QUALITY_NORMAL">
        <source>Normal</source>
        <extracomment>image quality</extracomment>
        <translation>Normal</translation>
    </message>
    <message id="MSG_SH_EXPORT_IMAGE_QUALITY_LOW">
        <source>Low</source>
        <extracomment>image quality</extracomment>
        <translation>Low</translation>
    </message>
    <message id="MSG_SH_EXPORT_IMAGE_COLOR_TYPE_COLOR">
        <source>Color</source>
        <extracomment>color mode</extracomment>
        <translation>Color</translation>
    </message>
    <message id="MSG_SH_EXPORT_IMAGE_COLOR_TYPE_GRAY">
        <source>Gray</source>
        <extracomment>color mode</extracomment>
        <translation>Gray</translation>
    </message>
    <message id="MSG_SH_EXPORT_IMAGE_COLOR_TYPE_BW">
        <source>Black and white</source>
        <extracomment>color mode</extracomment>
        <translation>Black and white</translation>
    </message>
    <message id="MSG_SH_SEARCH_PDF_EVERYWHERE">
        <source>Everywhere</source>
        <extracomment>searchable PDF text area</extracomment>
        <translation>Everywhere</translation>
    </message>
    <message id="MSG_SH_SEARCH_PDF_FORMS_ONLY">
        <source>Forms only</source>
        <extracomment>searchable PDF text area</extracomment>
        <translation>Forms only</translation>
    </message>
    <message id="MSG_SH_SEARCH_PDF_ANNEXES_ONLY">
        <source>Annexes only</source>
        <extracomment>searchable PDF text area</extracomment>
        <translation>Annexes only</translation>
    </message>
    <message id="MSG_SH_TEMPLATE_DEFAULT_LANGUAGE">
        <source>The definition's languages</source>
        <extracomment>no recognition language chosen</extracomment>
        <translation>The definition's languages</translation>
    </message>
    <message id="MSG_SH_REDACT_SENSITIVE_DATA">
        <source>Sensitive fields are blacked out in the images</source>
        <extracomment>summary line</extracomment>
        <translation>Sensitive fields are blacked out in the images</translation>
    </message>
    <message id="MSG_SH_DONT_REDACT_SENSITIVE_DATA">
        <source>No fields are blacked out</source>
        <extracomment>summary line</extracomment>
        <translation>No fields are blacked out</translation>
    </message>
    <message id="MSG_SH_EXPORT_SETTINGS_NOT_SAVED">
        <source>The export settings could not be saved.</source>
        <extracomment>failed save of the user's export defaults</extracomment>
        <translation>The export settings could not be saved.</translation>
    </message>
    <message id="DLG_SH_EXPORT_IMAGE_FORMAT_OPTIONS_TITLE">
        <source>Image Format Options</source>
        <extracomment>dialog text</extracomment>
        <translation>Image Format Options</translation>
    </message>
    <message id="DLG_SH_EXPORT_IMAGE_FORMAT_OPTIONS_LABEL0">
        <source>Format:</source>
        <extracomment>dialog text</extracomment>
        <translation>Format:</translation>
    </message>
    <message id="DLG_SH_EXPORT_IMAGE_FORMAT_OPTIONS_LABEL1">
        <source>Quality:</source>
        <extracomment>dialog text</extracomment>
        <translation>Quality:</translation>
    </message>
    <message id="DLG_SH_EXPORT_IMAGE_FORMAT_OPTIONS_LABEL2">
        <source>Color:</source>
        <extracomment>dialog text</extracomment>
        <translation>Color:</translation>
    </message>
    <message id="DLG_SH_EXPORT_IMAGE_FORMAT_OPTIONS_W4">
        <source>Fixed &amp;resolution (dpi):</source>
        <extracomment>dialog text</extracomment>
        <translation>Fixed &amp;resolution (dpi):</translation>
    </message>
    <message id="DLG_SH_EXPORT_IMAGE_FORMAT_OPTIONS_W6">
        <source>&amp;Searchable PDF (text under the page image)</source>
        <extracomment>dialog text</extracomment>
        <translation>&amp;Searchable PDF (text under the page image)</translation>
    </message>
    <message id="DLG_SH_EXPORT_IMAGE_FORMAT_OPTIONS_LABEL5">
        <source>Languages:</source>
        <extracomment>dialog text</extracomment>
        <translation>Languages:</translation>
    </message>
    <message id="DLG_SH_EXPORT_IMAGE_FORMAT_OPTIONS_W8">
        <source>&amp;Languages...</source>
        <extracomment>dialog text</extracomment>
        <translation>&amp;Languages...</translation>
    </message>
    <message id="DLG_SH_EXPORT_IMAGE_FORMAT_OPTIONS_LABEL6">
        <source>Text area:</source>
        <extracomment>dialog text</extracomment>
        <translation>Text area:</translation>
    </message>
    <message id="DLG_SH_SELECT_FIELDS_TO_REDACTION_TITLE">
        <source>Fields to Black Out</source>
        <extracomment>dialog text</extracomment>
        <translation>Fields to Black Out</translation>
    </message>
    <message id="DLG_SH_SELECT_FIELDS_TO_REDACTION_W3">
        <source>&amp;Add</source>
        <extracomment>dialog text</extracomment>
        <translation>&amp;Add</translation>
    </message>
    <message id="DLG_SH_SELECT_FIELDS_TO_REDACTION_W4">
        <source>Add A&amp;ll</source>
        <extracomment>dialog text</extracomment>
        <translation>Add A&amp;ll</translation>
    </message>
    <message id="DLG_SH_SELECT_FIELDS_TO_REDACTION_W5">
        <source>&amp;Remove</source>
        <extracomment>dialog text</extracomment>
        <translation>&amp;Remove</translation>
    </message>
    <message id="DLG_SH_SELECT_FIELDS_TO_REDACTION_W6">
        <source>Remove All</source>
        <extracomment>dialog text</extracomment>
        <translation>Remove All</translation>
    </message>
    <message id="DLG_SH_SIMPLE_FILE_NAMING_OPTIONS_DIALOG_SUBFOLDER">
        <source>Put the files into a &amp;subfolder:</source>
        <extracomment>dialog text</extracomment>
        <translation>Put the files into a &amp;subfolder:</translation>
    </message>
    <message id="DLG_SH_SIMPLE_FILE_NAMING_OPTIONS_DIALOG_IMPORT_SUBFOLDER">
        <source>the &amp;import subfolder of the source image</source>
        <extracomment>dialog text</extracomment>
        <translation>the &amp;import subfolder of the source image</translation>
    </message>
    <message id="DLG_SH_SIMPLE_FILE_NAMING_OPTIONS_DIALOG_BATCH_SUBFOLDER">
        <source>a subfolder named after the &amp;batch</source>
        <extracomment>dialog text</extracomment>
        <translation>a subfolder named after the &amp;batch</translation>
    </message>
    <message id="DLG_SH_SIMPLE_FILE_NAMING_OPTIONS_DIALOG_SOURCE_FILE">
        <source>Name files after the source image &amp;file</source>
        <extracomment>dialog text</extracomment>
        <translation>Name files after the source image &amp;file</translation>
    </message>
    <message id="DLG_SH_SIMPLE_FILE_NAMING_OPTIONS_DIALOG_DEFINITION">
        <source>Name files after the &amp;document definition</source>
        <extracomment>dialog text</extracomment>
        <translation>Name files after the &amp;document definition</translation>
    </message>
    <message id="DLG_SH_SIMPLE_FILE_NAMING_OPTIONS_DIALOG_PREFIX">
        <source>Name files by a &amp;prefix:</source>
        <extracomment>dialog text</extracomment>
        <translation>Name files by a &amp;prefix:</translation>
    </message>
    <message id="DLG_SH_SIMPLE_FILE_NAMING_OPTIONS_DIALOG_BARCODE">
        <source>followed by the &amp;barcode</source>
        <extracomment>dialog text</extracomment>
        <translation>followed by the &amp;barcode</translation>
    </message>
    <message id="DLG_SH_SIMPLE_FILE_NAMING_OPTIONS_DIALOG_INDEX">
        <source>followed by the &amp;values of index fields:</source>
        <extracomment>dialog text</extracomment>
        <translation>followed by the &amp;values of index fields:</translation>
    </message>
    <message id="DLG_SH_SIMPLE_FILE_NAMING_OPTIONS_DIALOG_CHOOSE_INDEX">
        <source>C&amp;hoose...</source>
        <extracomment>dialog text</extracomment>
        <translation>C&amp;hoose...</translation>
    </message>
    <message id="DLG_SH_SIMPLE_FILE_NAMING_OPTIONS_DIALOG_TITLE">
        <source>Simple File Naming</source>
        <extracomment>dialog text</extracomment>
        <translation>Simple File Naming</translation>
    </message>
    <message id="DLG_SH_SIMPLE_FILE_NAMING_OPTIONS_FOR_IMAGE_DIALOG_SOURCE_FILE">
        <source>Name files after the source image &amp;file</source>
        <extracomment>dialog text</extracomment>
        <translation>Name files after the source image &amp;file</translation>
    </message>
    <message id="DLG_SH_SIMPLE_FILE_NAMING_OPTIONS_FOR_IMAGE_DIALOG_DEFINITION">
        <source>Name files after the &amp;document definition</source>
        <extracomment>dialog text</extracomment>
        <translation>Name files after the &amp;document definition</translation>
    </message>
    <message id="DLG_SH_SIMPLE_FILE_NAMING_OPTIONS_FOR_IMAGE_DIALOG_PREFIX">
        <source>Name files by a &amp;prefix:</source>
        <extracomment>dialog text</extracomment>
        <translation>Name files by a &amp;prefix:</translation>
    </message>
    <message id="DLG_SH_SIMPLE_FILE_NAMING_OPTIONS_FOR_IMAGE_DIALOG_BARCODE">
        <source>followed by the &amp;barcode</source>
        <extracomment>dialog text</extracomment>
        <translation>followed by the &amp;barcode</translation>
    </message>
    <message id="DLG_SH_SIMPLE_FILE_NAMING_OPTIONS_FOR_IMAGE_DIALOG_INDEX">
        <source>followed by the &amp;values of index fields:</source>
        <extracomment>dialog text</extracomment>
        <translation>followed by the &amp;values of index fields:</translation>
    </message>
    <message id="DLG_SH_SIMPLE_FILE_NAMING_OPTIONS_FOR_IMAGE_DIALOG_CHOOSE_INDEX">
        <source>C&amp;hoose...</source>
        <extracomment>dialog text</extracomment>
        <translation>C&amp;hoose...</translation>
    </message>
    <message id="DLG_SH_SIMPLE_FILE_NAMING_OPTIONS_FOR_IMAGE_DIALOG_TITLE">
        <source>Simple File Naming</source>
        <extracomment>dialog text</extracomment>
        <translation>Simple File Naming</translation>
    </message>
    <message id="DLG_SH_ADVANCED_FILE_NAMING_OPTIONS_DIALOG_LABEL">
        <source>File name &amp;template:</source>
        <extracomment>dialog text</extracomment>
        <translation>File name &amp;template:</translation>
    </message>
    <message id="DLG_SH_ADVANCED_FILE_NAMING_OPTIONS_DIALOG_ADD_TAG">
        <source>&amp;Add Tag...</source>
        <extracomment>dialog text</extracomment>
        <translation>&amp;Add Tag...</translation>
    </message>
    <message id="DLG_SH_ADVANCED_FILE_NAMING_OPTIONS_DIALOG_DELETE_TAG">
        <source>&amp;Delete Tag</source>
        <extracomment>dialog text</extracomment>
        <translation>&amp;Delete Tag</translation>
    </message>
    <message id="DLG_SH_ADVANCED_FILE_NAMING_OPTIONS_DIALOG_TITLE">
        <source>Advanced File Naming</source>
        <extracomment>dialog text</extracomment>
        <translation>Advanced File Naming</translation>
    </message>
    <message id="DLG_SH_FILE_NAMING_OPTIONS_DIALOG_VIEW">
        <source>&amp;View:</source>
        <extracomment>dialog text</extracomment>
        <translation>&amp;View:</translation>
    </message>
    <message id="DLG_SH_FILE_NAMING_OPTIONS_DIALOG_TITLE">
        <source>File Naming Options</source>
        <extracomment>dialog text</extracomment>
        <translation>File Naming Options</translation>
    </message>
    <message id="DLG_SH_ADD_FILE_NAMING_TAG_PROJECT">
        <source>&amp;Project name</source>
        <extracomment>dialog text</extracomment>
        <translation>&amp;Project name</translation>
    </message>
    <message id="DLG_SH_ADD_FILE_NAMING_TAG_BATCH">
        <source>&amp;Batch name</source>
        <extracomment>dialog text</extracomment>
        <translation>&amp;Batch name</translation>
    </message>
    <message id="DLG_SH_ADD_FILE_NAMING_TAG_DEFINITION">
        <source>&amp;Document definition name</source>
        <extracomment>dialog text</extracomment>
        <translation>&amp;Document definition name</translation>
    </message>
    <message id="DLG_SH_ADD_FILE_NAMING_TAG_IMPORT_SUBFOLDER">
        <source>&amp;Import subfolder</source>
        <extracomment>dialog text</extracomment>
        <translation>&amp;Import subfolder</translation>
    </message>
    <message id="DLG_SH_ADD_FILE_NAMING_TAG_SOURCE_FILE">
        <source>&amp;Source file name</source>
        <extracomment>dialog text</extracomment>
        <translation>&amp;Source file name</translation>
    </message>
    <message id="DLG_SH_ADD_FILE_NAMING_TAG_BARCODE">
        <source>Bar&amp;code</source>
        <extracomment>dialog text</extracomment>
        <translation>Bar&amp;code</translation>
    </message>
    <message id="DLG_SH_ADD_FILE_NAMING_TAG_BATCH_TYPE">
        <source>Batch &amp;type</source>
        <extracomment>dialog text</extracomment>
        <translation>Batch &amp;type</translation>
    </message>
    <message id="DLG_SH_ADD_FILE_NAMING_TAG_TIME">
        <source>T&amp;ime</source>
        <extracomment>dialog text</extracomment>
        <translation>T&amp;ime</translation>
    </message>
    <message id="DLG_SH_ADD_FILE_NAMING_TAG_INDEX">
        <source>Inde&amp;x fields...</source>
        <extracomment>dialog text</extracomment>
        <translation>Inde&amp;x fields...</translation>
    </message>
    <message id="DLG_SH_ADD_FILE_NAMING_TAG_REG_PARAM">
        <source>&amp;Registration parameter</source>
        <extracomment>dialog text</extracomment>
        <translation>&amp;Registration parameter</translation>
    </message>
    <message id="DLG_SH_ADD_FILE_NAMING_TAG_SEPARATOR">
        <source>Subfolder separator (&amp;\)</source>
        <extracomment>dialog text</extracomment>
        <translation>Subfolder separator (&amp;\)</translation>
    </message>
    <message id="DLG_SH_ADD_FILE_NAMING_TAG_TITLE">
        <source>Add Tag</source>
        <extracomment>dialog text</extracomment>
        <translation>Add Tag</translation>
    </message>
    <message id="DLG_SH_ADD_IMAGE_FILE_NAMING_TAG_PROJECT">
        <source>&amp;Project name</source>
        <extracomment>dialog text</extracomment>
        <translation>&amp;Project name</translation>
    </message>
    <message id="DLG_SH_ADD_IMAGE_FILE_NAMING_TAG_BATCH">
        <source>&amp;Batch name</source>
        <extracomment>dialog text</extracomment>
        <translation>&amp;Batch name</translation>
    </message>
    <message id="DLG_SH_ADD_IMAGE_FILE_NAMING_TAG_DEFINITION">
        <source>&amp;Document definition name</source>
        <extracomment>dialog text</extracomment>
        <translation>&amp;Document definition name</translation>
    </message>
    <message id="DLG_SH_ADD_IMAGE_FILE_NAMING_TAG_SOURCE_FILE">
        <source>&amp;Source file name</source>
        <extracomment>dialog text</extracomment>
        <translation>&amp;Source file name</translation>
    </message>
    <message id="DLG_SH_ADD_IMAGE_FILE_NAMING_TAG_BARCODE">
        <source>Bar&amp;code</source>
        <extracomment>dialog text</extracomment>
        <translation>Bar&amp;code</translation>
    </message>
    <message id="DLG_SH_ADD_IMAGE_FILE_NAMING_TAG_BATCH_TYPE">
        <source>Batch &amp;type</source>
        <extracomment>dialog text</extracomment>
        <translation>Batch &amp;type</translation>
    </message>
    <message id="DLG_SH_ADD_IMAGE_FILE_NAMING_TAG_TIME">
        <source>T&amp;ime</source>
        <extracomment>dialog text</extracomment>
        <translation>T&amp;ime</translation>
    </message>
    <message id="DLG_SH_ADD_IMAGE_FILE_NAMING_TAG_INDEX">
        <source>Inde&amp;x fields...</source>
        <extracomment>dialog text</extracomment>
        <translation>Inde&amp;x fields...</translation>
    </message>
    <message id="DLG_SH_ADD_IMAGE_FILE_NAMING_TAG_REG_PARAM">
        <source>&amp;Registration parameter</source>
        <extracomment>dialog text</extracomment>
        <translation>&amp;Registration parameter</translation>
    </message>
    <message id="DLG_SH_ADD_IMAGE_FILE_NAMING_TAG_TITLE">
        <source>Add Tag</source>
        <extracomment>dialog text</extracomment>
        <translation>Add Tag</translation>
    </message>
    <message id="MSG_SH_SIMPLE_VIEW">
        <source>Simple</source>
        <extracomment>view of the file naming dialog</extracomment>
        <translation>Simple</translation>
    </message>
    <message id="MSG_SH_ADVANCED_VIEW">
        <source>Advanced</source>
        <extracomment>view of the file naming dialog</extracomment>
        <translation>Advanced</translation>
    </message>
    <message id="MSG_SH_VIEW_CHANGE_TYPE_CONFIRM">
        <source>The simple view starts from its own settings: the template of the advanced view is not kept. Switch the view?</source>
        <extracomment>file naming dialog</extracomment>
        <translation>The simple view starts from its own settings: the template of the advanced view is not kept. Switch the view?</translation>
    </message>
    <message id="MSG_SH_INDEX_FIELD_EMPTY">
        <source>Please choose the index fields.</source>
        <extracomment>file naming dialog</extracomment>
        <translation>Please choose the index fields.</translation>
    </message>
    <message id="DLG_SH_EXPORT_SETTINGS_DIALOG_IMAGE_OPTIONS">
        <source>Image &amp;Options...</source>
        <extracomment>dialog text</extracomment>
        <translation>Image &amp;Options...</translation>
    </message>
    <message id="DLG_SH_EXPORT_SETTINGS_DIALOG_REDACTION">
        <source>Black &amp;Out Fields...</source>
        <extracomment>dialog text</extracomment>
        <translation>Black &amp;Out Fields...</translation>
    </message>
</context>
</TS>
