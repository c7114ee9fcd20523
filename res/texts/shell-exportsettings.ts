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
</context>
</TS>
