<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_SH_EXPORT_WIZARD_CAPTION">
        <source>Export Settings</source>
        <extracomment>caption of a definition's export-settings sheet</extracomment>
        <translation>Export Settings</translation>
    </message>
    <message id="MSG_SH_EXPORT_WIZARD">
        <source>Export Settings Wizard</source>
        <extracomment>caption of the wizard that makes a new export profile</extracomment>
        <translation>Export Settings Wizard</translation>
    </message>
    <message id="MSG_SH_TEMPLATE_HAS_NO_CRITICAL_EXPORT_PROFILE">
        <source>The document definition has no critical export profile: no export decides whether its documents count as exported.
Keep the profiles anyway?</source>
        <extracomment>question when no enabled critical profile exports correct documents</extracomment>
        <translation>The document definition has no critical export profile: no export decides whether its documents count as exported.
Keep the profiles anyway?</translation>
    </message>
    <message id="MSG_SH_DELETING_EXPORT_SETTINGS_PROMPT">
        <source>Delete the selected export profiles?</source>
        <extracomment>question before deleting export profiles</extracomment>
        <translation>Delete the selected export profiles?</translation>
    </message>
    <message id="MSG_SH_PRIMARY_EXPORT_PROFILE_NAME">
        <source>Primary export</source>
        <extracomment>name shown for a profile without a name</extracomment>
        <translation>Primary export</translation>
    </message>
    <message id="MSG_SH_EXPORT_DESTINATION_TYPE_FILE">
        <source>Data file</source>
        <extracomment>export type in lists of export profiles</extracomment>
        <translation>Data file</translation>
    </message>
    <message id="MSG_SH_EXPORT_DESTINATION_TYPE_DATABASE">
        <source>Database</source>
        <extracomment>export type in lists of export profiles</extracomment>
        <translation>Database</translation>
    </message>
    <message id="MSG_SH_EXPORT_DESTINATION_TYPE_SCRIPT">
        <source>Script</source>
        <extracomment>export type in lists of export profiles</extracomment>
        <translation>Script</translation>
    </message>
    <message id="MSG_SH_EXPORT_DESTINATION_TYPE_SHAREPOINT">
        <source>Web service</source>
        <extracomment>export type in lists of export profiles</extracomment>
        <translation>Web service</translation>
    </message>
    <message id="MSG_SH_EXPORT_DESTINATION_TYPE_IMAGE_FILE">
        <source>Image files</source>
        <extracomment>export type in lists of export profiles</extracomment>
        <translation>Image files</translation>
    </message>
    <message id="MSG_SH_COL_CRITICAL">
        <source>Critical</source>
        <extracomment>column of the export profile list</extracomment>
        <translation>Critical</translation>
    </message>
    <message id="MSG_SH_DOCUMENT_TEMPLATE_UPDATE">
        <source>Updating the document definition...</source>
        <extracomment>wait text while a definition is written</extracomment>
        <translation>Updating the document definition...</translation>
    </message>
    <message id="MSG_SH_EXPORT_SETTINGS_CAPTION">
        <source>Export Settings: %1 (%2)</source>
        <extracomment>%1: the profile name, %2: the export type</extracomment>
        <translation>Export Settings: %1 (%2)</translation>
    </message>
    <message id="MSG_SH_EXPORT_PROFILE_NAME_ALREADY_EXIST">
        <source>An export profile of this name exists already.</source>
        <extracomment>refusal of a profile name</extracomment>
        <translation>An export profile of this name exists already.</translation>
    </message>
    <message id="MSG_SH_EXPORT_NO_PROFILE_SELECTED">
        <source>Select an export profile to see its settings.</source>
        <extracomment>pane shown while no profile is selected</extracomment>
        <translation>Select an export profile to see its settings.</translation>
    </message>
    <message id="MSG_SH_EXPORT_SUMMARY_FOLDER">
        <source>Folder: %1</source>
        <extracomment>%1: the export folder</extracomment>
        <translation>Folder: %1</translation>
    </message>
    <message id="MSG_SH_EXPORT_SUMMARY_FILE_NAME">
        <source>File names: %1</source>
        <extracomment>%1: the file name template</extracomment>
        <translation>File names: %1</translation>
    </message>
    <message id="MSG_SH_EXPORT_SUMMARY_FORMAT">
        <source>Format: %1</source>
        <extracomment>%1: the data file format</extracomment>
        <translation>Format: %1</translation>
    </message>
    <message id="MSG_SH_EXPORT_SUMMARY_IMAGES">
        <source>Page images: %1</source>
        <extracomment>%1: the image format, or none</extracomment>
        <translation>Page images: %1</translation>
    </message>
    <message id="MSG_SH_EXPORT_SUMMARY_DOCUMENTS">
        <source>Documents: %1</source>
        <extracomment>%1: which documents the profile exports</extracomment>
        <translation>Documents: %1</translation>
    </message>
    <message id="MSG_SH_EXPORT_SUMMARY_NONE">
        <source>none</source>
        <extracomment>no page images</extracomment>
        <translation>none</translation>
    </message>
    <message id="MSG_SH_EXPORT_SUMMARY_DEFAULT_NAME">
        <source>named after the definition</source>
        <extracomment>empty file name template</extracomment>
        <translation>named after the definition</translation>
    </message>
    <message id="MSG_SH_EXPORT_DOCUMENTS_CORRECT">
        <source>correct ones</source>
        <extracomment>documents of a profile</extracomment>
        <translation>correct ones</translation>
    </message>
    <message id="MSG_SH_EXPORT_DOCUMENTS_ERRONEOUS">
        <source>those with errors</source>
        <extracomment>documents of a profile</extracomment>
        <translation>those with errors</translation>
    </message>
    <message id="MSG_SH_EXPORT_DOCUMENTS_ALL">
        <source>all</source>
        <extracomment>documents of a profile</extracomment>
        <translation>all</translation>
    </message>
    <message id="MSG_SH_EXPORT_TYPE_CAPTION_FILE">
        <source>Export to a data file</source>
        <extracomment>export type in the wizard, and the first name of a new profile of it</extracomment>
        <translation>Export to a data file</translation>
    </message>
    <message id="MSG_SH_EXPORT_TYPE_CAPTION_IMAGE_FILE">
        <source>Export to image files</source>
        <extracomment>export type in the wizard, and the first name of a new profile of it</extracomment>
        <translation>Export to image files</translation>
    </message>
    <message id="MSG_SH_EXPORT_EXISTING_FILE_REWRITE">
        <source>Replace it</source>
        <extracomment>what an export does with a file that exists</extracomment>
        <translation>Replace it</translation>
    </message>
    <message id="MSG_SH_EXPORT_EXISTING_FILE_APPEND">
        <source>Add the documents to it</source>
        <extracomment>what an export does with a file that exists</extracomment>
        <translation>Add the documents to it</translation>
    </message>
    <message id="MSG_SH_EXPORT_EXISTING_FILE_ADD_SUFFIX">
        <source>Write another file beside it</source>
        <extracomment>what an export does with a file that exists</extracomment>
        <translation>Write another file beside it</translation>
    </message>
    <message id="MSG_SH_UTF8">
        <source>Unicode (UTF-8)</source>
        <translation>Unicode (UTF-8)</translation>
    </message>
    <message id="MSG_SH_UTF16_LITTLE_ENDIAN">
        <source>Unicode (UTF-16, little-endian)</source>
        <translation>Unicode (UTF-16, little-endian)</translation>
    </message>
    <message id="MSG_SH_UTF16_BIG_ENDIAN">
        <source>Unicode (UTF-16, big-endian)</source>
        <translation>Unicode (UTF-16, big-endian)</translation>
    </message>
    <message id="MSG_SH_ANSI">
        <source>Windows code page (ANSI)</source>
        <translation>Windows code page (ANSI)</translation>
    </message>
    <message id="MSG_SH_OEM">
        <source>DOS code page (OEM)</source>
        <translation>DOS code page (OEM)</translation>
    </message>
    <message id="MSG_SH_CP_AUTO">
        <source>Automatic</source>
        <translation>Automatic</translation>
    </message>
    <message id="MSG_SH_TAB">
        <source>Tab</source>
        <translation>Tab</translation>
    </message>
    <message id="MSG_SH_COMMA">
        <source>Comma (,)</source>
        <translation>Comma (,)</translation>
    </message>
    <message id="MSG_SH_SEMICOLON">
        <source>Semicolon (;)</source>
        <translation>Semicolon (;)</translation>
    </message>
    <message id="MSG_SH_SPACE">
        <source>Space</source>
        <translation>Space</translation>
    </message>
    <message id="MSG_SH_EXCEL_FORMAT_DOUBLE_STREAM">
        <source>Excel 97 and 5.0/95 (two streams)</source>
        <translation>Excel 97 and 5.0/95 (two streams)</translation>
    </message>
    <message id="MSG_SH_EXCEL_FORMAT_BIFF8">
        <source>Excel 97-2003</source>
        <translation>Excel 97-2003</translation>
    </message>
    <message id="MSG_SH_EXCEL_FORMAT_BIFF5">
        <source>Excel 5.0/95</source>
        <translation>Excel 5.0/95</translation>
    </message>
    <message id="MSG_SH_SELECT_CELL_SEPARATOR">
        <source>Please choose a cell separator or type one character.</source>
        <translation>Please choose a cell separator or type one character.</translation>
    </message>
    <message id="MSG_SH_SEPARATOR_TOO_LONG">
        <source>A separator is one character. Please type a single character.</source>
        <translation>A separator is one character. Please type a single character.</translation>
    </message>
    <message id="MSG_SH_SELECT_DECIMAL_SEPARATOR">
        <source>Please choose a decimal separator: one or more characters, the last of which is not a digit.</source>
        <translation>Please choose a decimal separator: one or more characters, the last of which is not a digit.</translation>
    </message>
    <message id="MSG_SH_DATE_FORMAT1">
        <source>Day, month, year</source>
        <translation>Day, month, year</translation>
    </message>
    <message id="MSG_SH_DATE_FORMAT2">
        <source>Month, day, year</source>
        <translation>Month, day, year</translation>
    </message>
    <message id="MSG_SH_DATE_FORMAT3">
        <source>Year, month, day</source>
        <translation>Year, month, day</translation>
    </message>
    <message id="MSG_SH_DATE_FORMAT4">
        <source>Year, day, month</source>
        <translation>Year, day, month</translation>
    </message>
    <message id="MSG_SH_TIME_FORMAT1">
        <source>No time</source>
        <translation>No time</translation>
    </message>
    <message id="MSG_SH_TIME_FORMAT2">
        <source>Hours and minutes</source>
        <translation>Hours and minutes</translation>
    </message>
    <message id="MSG_SH_TIME_FORMAT3">
        <source>Hours, minutes and seconds</source>
        <translation>Hours, minutes and seconds</translation>
    </message>
    <message id="MSG_SH_MAPPING_DIALOG_CAPTION_FILE">
        <source>Choose the column of the data file each field is written to, the order of the columns and the format of dates and numbers.</source>
        <translation>Choose the column of the data file each field is written to, the order of the columns and the format of dates and numbers.</translation>
    </message>
    <message id="MSG_SH_MAPPING_DIALOG_CAPTION_DATABASE">
        <source>Choose the table column each field is written to and the format of dates and numbers written as text.</source>
        <translation>Choose the table column each field is written to and the format of dates and numbers written as text.</translation>
    </message>
    <message id="MSG_SH_MAPPING_FIELD_COLUMN">
        <source>Field</source>
        <translation>Field</translation>
    </message>
    <message id="MSG_SH_MAPPING_TARGET_COLUMN">
        <source>Column</source>
        <translation>Column</translation>
    </message>
    <message id="MSG_SH_MAPPING_FORMAT_COLUMN">
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message id="MSG_SH_AUTO_EXPORT_FIELD">
        <source>%1 (automatic)</source>
        <extracomment>%1: the column name the field is given</extracomment>
        <translation>%1 (automatic)</translation>
    </message>
    <message id="MSG_SH_NEW_EXPORT_FIELD">
        <source>%1 (new)</source>
        <extracomment>%1: the column name typed</extracomment>
        <translation>%1 (new)</translation>
    </message>
    <message id="MSG_SH_EXPORT_NOT_EXPORTED_FIELD">
        <source>(not exported)</source>
        <translation>(not exported)</translation>
    </message>
    <message id="MSG_SH_PRIMARY_KEY_FIELD">
        <source>Record key</source>
        <translation>Record key</translation>
    </message>
    <message id="ERR_SH_EXPORT_NOTHING_TO_EXPORT">
        <source>Every field is left out, so the export would write nothing. Please give at least one field a column.</source>
        <translation>Every field is left out, so the export would write nothing. Please give at least one field a column.</translation>
    </message>
    <message id="MSG_SH_EXPORT_DATA_FORMAT_SETTINGS">
        <source>Format Settings...</source>
        <translation>Format Settings...</translation>
    </message>
    <message id="MSG_SH_EXPORT_TO_ONE_FILE">
        <source>All documents into one file</source>
        <extracomment>file layout</extracomment>
        <translation>All documents into one file</translation>
    </message>
    <message id="MSG_SH_EXPORT_TO_SEPRATE_FILES">
        <source>A file for each document</source>
        <extracomment>file layout</extracomment>
        <translation>A file for each document</translation>
    </message>
    <message id="MSG_SH_RECREATE_HOTFOLDER_STRUCTURE">
        <source>Files named as imported from the hot folder</source>
        <extracomment>file layout</extracomment>
        <translation>Files named as imported from the hot folder</translation>
    </message>
    <message id="MSG_SH_EXPORT_USING_TEMPLATE_FILE_NAME">
        <source>File names from a template</source>
        <extracomment>file layout</extracomment>
        <translation>File names from a template</translation>
    </message>
    <message id="MSG_SH_TARGET_CHANGE_TYPE_CONFIRM">
        <source>The new file layout starts from its own default folder and names; what the present layout shows is not kept. Change the layout?</source>
        <extracomment>question before another file layout replaces the present one</extracomment>
        <translation>The new file layout starts from its own default folder and names; what the present layout shows is not kept. Change the layout?</translation>
    </message>
    <message id="MSG_SH_SAMPLE">
        <source>For example: %1</source>
        <extracomment>%1: a path as the export will make it</extracomment>
        <translation>For example: %1</translation>
    </message>
    <message id="MSG_SH_ADD_TO_END">
        <source>Add to the end of the file</source>
        <extracomment>what happens to a file already there</extracomment>
        <translation>Add to the end of the file</translation>
    </message>
    <message id="MSG_SH_ADD_SUFFIX">
        <source>Keep it and number the new file</source>
        <extracomment>what happens to a file already there</extracomment>
        <translation>Keep it and number the new file</translation>
    </message>
    <message id="MSG_SH_REWRITE_FILE">
        <source>Write over it</source>
        <extracomment>what happens to a file already there</extracomment>
        <translation>Write over it</translation>
    </message>
    <message id="MSG_SH_ASK_ABOUT_EXISTING_FILE">
        <source>Ask what to do with it</source>
        <extracomment>what happens to a file already there</extracomment>
        <translation>Ask what to do with it</translation>
    </message>
    <message id="MSG_SH_CERTIFICATES_OF_THE_SYSTEM_ONLY">
        <source>Only the certificates this computer trusts are used.</source>
        <extracomment>under the certificate file box of a web-library export's connection settings</extracomment>
        <translation>Only the certificates this computer trusts are used.</translation>
    </message>
    <message id="MSG_SH_CERTIFICATE_FILE_FOR_NO_SERVER_YET">
        <source>The certificates of this file will be trusted only for the server this export names; it names none yet.</source>
        <extracomment>under the certificate file box of a web-library export's connection settings</extracomment>
        <translation>The certificates of this file will be trusted only for the server this export names; it names none yet.</translation>
    </message>
    <message id="MSG_SH_CERTIFICATE_FILE_FOR_THIS_SERVER_ONLY">
        <source>The certificates of this file are trusted only for %1, this export's server, never for another address.</source>
        <extracomment>%1: host and port of the export's server</extracomment>
        <translation>The certificates of this file are trusted only for %1, this export's server, never for another address.</translation>
    </message>
    <message id="MSG_SH_EXPORT_DEFAULT_NAME_PREFIX">
        <source>Data</source>
        <extracomment>name of exported data files until the user chooses another</extracomment>
        <translation>Data</translation>
    </message>
    <message id="MSG_SH_EXPORT_IMAGES_DEFAULT_NAME_PREFIX">
        <source>Image</source>
        <extracomment>name of exported image files until the user chooses another</extracomment>
        <translation>Image</translation>
    </message>
    <message id="MSG_SH_EXPORT_TEMPLATE_FIELDS">
        <source>Fields of %1</source>
        <extracomment>column header of the field mapping tree; %1: the definition's name</extracomment>
        <translation>Fields of %1</translation>
    </message>
    <message id="MSG_SH_EXPORT_PAGE_IMAGES_FIELD">
        <source>Page images</source>
        <extracomment>a mapping row that exports the document's page images</extracomment>
        <translation>Page images</translation>
    </message>
    <message id="MSG_SH_SHAREPOINT_STATUS_CONNECTED">
        <source>Connected</source>
        <translation>Connected</translation>
    </message>
    <message id="MSG_SH_SHAREPOINT_STATUS_DISCONNECTED">
        <source>Not connected</source>
        <translation>Not connected</translation>
    </message>
    <message id="MSG_SH_SHAREPOINT_CAN_NOT_CONNECT_TO_SERVER">
        <extracomment>%1 why</extracomment>
        <source>Cannot connect to the server. %1</source>
        <translation>Cannot connect to the server. %1</translation>
    </message>
    <message id="MSG_SH_SERVER_URL_EMPTY">
        <source>Please type the address of the server.</source>
        <translation>Please type the address of the server.</translation>
    </message>
    <message id="MSG_SH_LIBRARY_NOT_SELECTED">
        <source>Please choose a library.</source>
        <translation>Please choose a library.</translation>
    </message>
    <message id="MSG_SH_CONTENT_TYPE_NOT_SELECTED">
        <source>Please choose a content type.</source>
        <translation>Please choose a content type.</translation>
    </message>
    <message id="ERR_SH_EXPORT_EMPTY_SERVER_URL">
        <source>The server address is empty.</source>
        <translation>The server address is empty.</translation>
    </message>
    <message id="MSG_SH_LIBRARY_FOLDER_NOT_SELECTED">
        <source>Please choose a folder.</source>
        <translation>Please choose a folder.</translation>
    </message>
    <message id="MSG_SH_MAPPING_DIALOG_CAPTION_SHAREPOINT">
        <source>Choose the column of the library that each field is exported into.</source>
        <translation>Choose the column of the library that each field is exported into.</translation>
    </message>
    <message id="MSG_SH_SHAREPOINT_CERTIFICATE_FILE">
        <source>Trusted Certificates</source>
        <translation>Trusted Certificates</translation>
    </message>
    <message id="MSG_SH_EXPORT_DATABASE_FIELDS">
        <source>Column</source>
        <translation>Column</translation>
    </message>
    <message id="MSG_SH_WEB_EXPORT_DONE">
        <extracomment>%1 how many; %2 the server</extracomment>
        <source>Documents uploaded to %2: %1.</source>
        <translation>Documents uploaded to %2: %1.</translation>
    </message>
    <message id="MSG_SH_EXPORT_SUMMARY_SERVER">
        <extracomment>%1 the server address</extracomment>
        <source>Server: %1</source>
        <translation>Server: %1</translation>
    </message>
    <message id="MSG_SH_EXPORT_SUMMARY_LIBRARY">
        <extracomment>%1 the library's identifier; %2 the content type</extracomment>
        <source>Library: %1, content type: %2</source>
        <translation>Library: %1, content type: %2</translation>
    </message>
    <message id="MSG_SH_EXPORT_SUMMARY_SERVICE_FOLDER">
        <extracomment>%1 the folder's address</extracomment>
        <source>Folder: %1</source>
        <translation>Folder: %1</translation>
    </message>
    <message id="MSG_SH_SHAREPOINT_EXPORT_WIZARD_PAGE_TITLE">
        <source>Web service, library and folder</source>
        <translation>Web service, library and folder</translation>
    </message>
    <message id="MSG_SH_IMAGES_EXPORT_TO_SHAREPOINT_WIZARD_TITLE">
        <source>Files uploaded to the web service</source>
        <translation>Files uploaded to the web service</translation>
    </message>
    <message id="MSG_SH_CONNECTING_TO_DB">
        <source>Connecting to the database...</source>
        <extracomment>wait cursor text</extracomment>
        <translation>Connecting to the database...</translation>
    </message>
    <message id="MSG_SH_UPDATING_DB">
        <source>Updating the database...</source>
        <extracomment>wait cursor text</extracomment>
        <translation>Updating the database...</translation>
    </message>
    <message id="MSG_SH_CONNECTION_STRING_EMPTY">
        <source>Please build the connection to the database first.</source>
        <extracomment>validation of the database settings</extracomment>
        <translation>Please build the connection to the database first.</translation>
    </message>
    <message id="MSG_SH_DB_CONNECTION_TEST_SUCCEEDED">
        <source>The connection to the database works.</source>
        <extracomment>after a successful test</extracomment>
        <translation>The connection to the database works.</translation>
    </message>
    <message id="MSG_SH_DB_SCHEMA_NOT_FOUND">
        <source>The database no longer has the schema "%1". Please choose a schema.</source>
        <extracomment>%1: the stored schema</extracomment>
        <translation>The database no longer has the schema "%1". Please choose a schema.</translation>
    </message>
    <message id="MSG_SH_DB_TABLE_CREATED">
        <source>The table "%1" was made in the database.</source>
        <extracomment>%1: table</extracomment>
        <translation>The table "%1" was made in the database.</translation>
    </message>
    <message id="MSG_SH_DB_TABLE_READY">
        <source>The table "%1" already has every column the export writes.</source>
        <extracomment>%1: table</extracomment>
        <translation>The table "%1" already has every column the export writes.</translation>
    </message>
    <message id="MSG_SH_DB_COLUMNS_ADDED">
        <source>The columns %2 were added to the table "%1". Nothing else was changed.</source>
        <extracomment>%1: table; %2: columns</extracomment>
        <translation>The columns %2 were added to the table "%1". Nothing else was changed.</translation>
    </message>
    <message id="MSG_SH_EXPORT_SCRIPT_INVALID">
        <source>The export script cannot be kept as it is:
%1</source>
        <extracomment>%1: the check's messages, one a line</extracomment>
        <translation>The export script cannot be kept as it is:
%1</translation>
    </message>
    <message id="MSG_SH_SCRIPT_LANGUAGE_CHANGED">
        <source>The script's language was changed; its text was not. Please check that the script is written in the new language.</source>
        <extracomment>after the language of a non-empty script changed</extracomment>
        <translation>The script's language was changed; its text was not. Please check that the script is written in the new language.</translation>
    </message>
    <message id="MSG_SH_SCRIPT_EXPORT_WIZARD_PAGE_TITLE">
        <source>Export Script</source>
        <extracomment>header of the wizard's script page</extracomment>
        <translation>Export Script</translation>
    </message>
    <message id="MSG_SH_DB_EXPORT_WIZARD_CONNECTION_PAGE_TITLE">
        <source>Database Connection</source>
        <extracomment>header of the wizard's connection page</extracomment>
        <translation>Database Connection</translation>
    </message>
    <message id="MSG_SH_IMAGES_EXPORT_WIZARD_TITLE">
        <source>Page Images</source>
        <extracomment>header of the wizard's image pages</extracomment>
        <translation>Page Images</translation>
    </message>
    <message id="MSG_SH_IMAGES_EXPORT_WIZARD_FORMAT_TITLE">
        <source>Image Format</source>
        <extracomment>header of the wizard's image format page</extracomment>
        <translation>Image Format</translation>
    </message>
    <message id="MSG_SH_FILE_EXPORT_WIZARD_DESTINATION_TITLE">
        <source>Destination</source>
        <extracomment>header of the wizard's destination page</extracomment>
        <translation>Destination</translation>
    </message>
    <message id="MSG_SH_FILE_EXPORT_WIZARD_FORMAT_TITLE">
        <source>File Format</source>
        <extracomment>header of the wizard's file format page</extracomment>
        <translation>File Format</translation>
    </message>
    <message id="MSG_SH_EXPORT_WIZARD_GENERAL_PAGE_TITLE">
        <source>Export Type</source>
        <extracomment>header of the wizard's first page</extracomment>
        <translation>Export Type</translation>
    </message>
    <message id="MSG_SH_EXPORT_WIZARD_SELECT_NAME_PAGE_TITLE">
        <source>Profile Name</source>
        <extracomment>header of the wizard's last page</extracomment>
        <translation>Profile Name</translation>
    </message>
    <message id="MSG_RUL_EXPORT_SCRIPT">
        <source>Export script</source>
        <extracomment>the export script of a profile in the script editor's list</extracomment>
        <translation>Export script</translation>
    </message>
    <message id="MSG_SH_EXPORT_PANE_NOT_AVAILABLE">
        <source>Settings of the type "%1" cannot be edited on this station. They stay as they are.</source>
        <extracomment>pane of the export settings dialog; %1: the export type</extracomment>
        <translation>Settings of the type "%1" cannot be edited on this station. They stay as they are.</translation>
    </message>
    <message id="MSG_SH_EXPORT_CHOOSE_FOLDER">
        <source>Choose the Export Folder</source>
        <extracomment>caption of the folder dialog of the export settings</extracomment>
        <translation>Choose the Export Folder</translation>
    </message>
    <message id="MSG_SH_EXPORT_CHANGE_TYPE_CONFIRM">
        <source>Another export type starts from its own settings; what you entered for this type is lost. Change the type?</source>
        <extracomment>question of the export settings dialog</extracomment>
        <translation>Another export type starts from its own settings; what you entered for this type is lost. Change the type?</translation>
    </message>
    <message id="MSG_SH_UNRECOGNIZED_DOCUMENTS_EXPORT">
        <source>Unrecognized documents</source>
        <extracomment>first parameter of the export settings caption for unrecognized documents</extracomment>
        <translation>Unrecognized documents</translation>
    </message>
    <message id="MSG_SH_EXPORT_SELECT_DOCUMENT_TEMPLATE">
        <source>Choose the document definition that gets these export settings:</source>
        <extracomment>prompt of the definition picker</extracomment>
        <translation>Choose the document definition that gets these export settings:</translation>
    </message>
    <message id="MSH_CHECKOUT_TEMPLATE_PROMPT">
        <source>The document definition is not checked out. Check it out now to change it?</source>
        <extracomment>question</extracomment>
        <translation>The document definition is not checked out. Check it out now to change it?</translation>
    </message>
    <message id="ERR_CANT_MODIFY_UNCHECKOUTED_TEMPL">
        <source>A document definition that is not checked out cannot be changed.</source>
        <extracomment>error</extracomment>
        <translation>A document definition that is not checked out cannot be changed.</translation>
    </message>
    <message id="MSG_SH_MAKE_EXPORT_PROFILE_CRITICAL">
        <source>Should documents count as exported only once these settings exported them (critical export)?</source>
        <extracomment>question</extracomment>
        <translation>Should documents count as exported only once these settings exported them (critical export)?</translation>
    </message>
    <message id="MSH_SH_EXPORT_SETTING_APPLIED">
        <source>The export settings were added to the document definition.</source>
        <extracomment>message</extracomment>
        <translation>The export settings were added to the document definition.</translation>
    </message>
    <message id="MSH_SH_EXPORT_SETTING_APPLIED_NEED_CHECKIN">
        <source>The export settings were added to the document definition. Publish the definition for them to be used.</source>
        <extracomment>message</extracomment>
        <translation>The export settings were added to the document definition. Publish the definition for them to be used.</translation>
    </message>
    <message id="MSG_SH_REPLACE_EXISTING_FILE">
        <source>The file "%1" exists. Replace it?</source>
        <extracomment>question of the quick export; %1: the path</extracomment>
        <translation>The file "%1" exists. Replace it?</translation>
    </message>
    <message id="MSG_SH_EXPORT_DESTINATION">
        <source>Export &amp;into:</source>
        <extracomment>label of the quick export dialog</extracomment>
        <translation>Export &amp;into:</translation>
    </message>
    <message id="MSG_SH_EXPORT_TYPE">
        <source>File &amp;type:</source>
        <extracomment>label of the quick export dialog</extracomment>
        <translation>File &amp;type:</translation>
    </message>
    <message id="MSG_SH_EXPORT_PREFIX">
        <source>File &amp;name:</source>
        <extracomment>label of the quick export dialog</extracomment>
        <translation>File &amp;name:</translation>
    </message>
    <message id="MSG_SH_EXPORT_BEGIN">
        <source>&amp;Export</source>
        <extracomment>button of the quick export dialog</extracomment>
        <translation>&amp;Export</translation>
    </message>
    <message id="MSG_SH_EXPORT_FOLDER_NOT_THERE">
        <source>The folder "%1" is not there. Choose a folder that exists.</source>
        <extracomment>quick export; %1: the folder</extracomment>
        <translation>The folder "%1" is not there. Choose a folder that exists.</translation>
    </message>
    <message id="MSG_SH_EXPORT_TO_DB">
        <source>Export to a Database</source>
        <extracomment>caption of the database export settings; name of a new definition's database profile</extracomment>
        <translation>Export to a Database</translation>
    </message>
    <message id="MSG_SH_EXPORT_TO_SCRIPT">
        <source>Export with a Script</source>
        <extracomment>caption of the script export settings; name of a new definition's script profile</extracomment>
        <translation>Export with a Script</translation>
    </message>
    <message id="MSG_SH_EXPORT_SUMMARY_CONNECTION">
        <source>Connection: %1</source>
        <extracomment>%1: the database connection, any password masked</extracomment>
        <translation>Connection: %1</translation>
    </message>
    <message id="MSG_SH_EXPORT_SUMMARY_SCHEMA">
        <source>Schema: %1</source>
        <extracomment>%1: the database schema</extracomment>
        <translation>Schema: %1</translation>
    </message>
    <message id="MSG_SH_SAVE_IMAGES_INTO_DATABASE">
        <source>Page images are stored in the database.</source>
        <extracomment>database profile whose images go into a table</extracomment>
        <translation>Page images are stored in the database.</translation>
    </message>
    <message id="MSG_SH_EXPORT_SUMMARY_IMAGE_FOLDER">
        <source>Image folder: %1</source>
        <extracomment>%1: the folder the page images are saved in</extracomment>
        <translation>Image folder: %1</translation>
    </message>
    <message id="MSG_SH_EXPORT_SUMMARY_DOCUMENT_NAME">
        <source>named after the document</source>
        <extracomment>empty image file name template</extracomment>
        <translation>named after the document</translation>
    </message>
    <message id="MSG_SH_EXPORT_SUMMARY_SCRIPT_LANGUAGE">
        <source>Script language: %1</source>
        <extracomment>%1: the export script's language</extracomment>
        <translation>Script language: %1</translation>
    </message>
    <message id="MSG_SH_EXPORT_SCRIPT_REPORT">
        <source>%1: %2</source>
        <extracomment>a line an export script reported; %1 the profile, %2 the line</extracomment>
        <translation>%1: %2</translation>
    </message>
    <message id="MSG_SH_EXPORT_GROUP_IN_TABLE_ABOVE">
        <source>(in %1)</source>
        <extracomment>a group whose fields are columns of the table above it; %1: that table</extracomment>
        <translation>(in %1)</translation>
    </message>
</context>
</TS>
