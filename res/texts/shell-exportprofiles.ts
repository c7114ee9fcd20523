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
        <source>Files must stay inside the export folder: a name cannot begin with "\" or hold a level "..".</source>
        <extracomment>template check</extracomment>
        <translation>Files must stay inside the export folder: a name cannot begin with "\" or hold a level "..".</translation>
    </message>
    <message id="MSG_SH_EXPORT_TXT">
        <source>Text (TXT)</source>
        <extracomment>data format</extracomment>
        <translation>Text (TXT)</translation>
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
    <message id="MSG_SH_EXPORT_IMAGE_FORMAT_PDFA">
        <source>PDF/A</source>
        <extracomment>image format</extracomment>
        <translation>PDF/A</translation>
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
        <source>Colour</source>
        <extracomment>colour mode</extracomment>
        <translation>Colour</translation>
    </message>
    <message id="MSG_SH_EXPORT_IMAGE_COLOR_TYPE_GRAY">
        <source>Grey</source>
        <extracomment>colour mode</extracomment>
        <translation>Grey</translation>
    </message>
    <message id="MSG_SH_EXPORT_IMAGE_COLOR_TYPE_BW">
        <source>Black and white</source>
        <extracomment>colour mode</extracomment>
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
    <message id="MSG_SH_LANUAGE_ENGLISH">
        <source>English</source>
        <extracomment>display name of English</extracomment>
        <translation>English</translation>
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
        <source>Colour:</source>
        <extracomment>dialog text</extracomment>
        <translation>Colour:</translation>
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
    <message id="DLG_SH_EXPORT_IMAGE_FORMAT_OPTIONS_W7">
        <source></source>
        <extracomment>dialog text</extracomment>
        <translation></translation>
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
</context>
</TS>
