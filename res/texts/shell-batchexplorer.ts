<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_SH_SELECT_SCANNER">
        <source>Select a scanner</source>
        <extracomment>caption of the choice of scan source</extracomment>
        <translation>Select a scanner</translation>
    </message>
    <message id="MSG_SH_SELECT_IMPORT_PROFILE">
        <source>Select an image import profile</source>
        <extracomment>caption of the choice of import profile</extracomment>
        <translation>Select an image import profile</translation>
    </message>
    <message id="MSG_SH_PROFILE_IS_ABSENT">
        <source>The image import profile "%1" no longer exists.</source>
        <extracomment>%1: the profile's name</extracomment>
        <translation>The image import profile "%1" no longer exists.</translation>
    </message>
    <message id="MSG_SH_IMAGE_FILES_FILTER">
        <source>Image files (*.tif *.tiff *.png *.jpg *.jpeg *.bmp *.pdf);;All files (*)</source>
        <extracomment>file types of the add-images dialog</extracomment>
        <translation>Image files (*.tif *.tiff *.png *.jpg *.jpeg *.bmp *.pdf);;All files (*)</translation>
    </message>
    <message id="MSG_SH_CLEARING_ANALYZING_RESULTS">
        <source>Clearing analysis results</source>
        <extracomment>caption and text of the progress of clearing analysis results</extracomment>
        <translation>Clearing analysis results</translation>
    </message>
    <message id="MSG_SH_CLEARING_RECOGNITION_RESULTS">
        <source>Clearing recognition results</source>
        <extracomment>caption and text of the progress of clearing recognition results</extracomment>
        <translation>Clearing recognition results</translation>
    </message>
    <message id="MSG_SH_DELETING_FORMS_PROMPT">
        <source>The analysis results of the selected documents will be deleted: pages are no longer matched to page templates and documents lose their assembly. Continue?</source>
        <extracomment>question before clearing analysis results</extracomment>
        <translation>The analysis results of the selected documents will be deleted: pages are no longer matched to page templates and documents lose their assembly. Continue?</translation>
    </message>
    <message id="MSG_SH_DELETING_DOCUMENTS_DATA_PROMPT">
        <source>The recognized data of the selected documents will be deleted. Continue?</source>
        <extracomment>question before clearing recognition results</extracomment>
        <translation>The recognized data of the selected documents will be deleted. Continue?</translation>
    </message>
    <message id="MSG_SH_NO_VALID_DOCUMENTS_TO_EXPORT">
        <source>There are no documents to export.</source>
        <extracomment>export finds no document</extracomment>
        <translation>There are no documents to export.</translation>
    </message>
    <message id="MSG_SH_DOCUMENT_PANE_EMPTY">
        <source>No document is open.</source>
        <extracomment>the document pane while it shows no document</extracomment>
        <translation>No document is open.</translation>
    </message>
    <message id="MSG_SH_EXPORT_DEFAULT_FOLDER_NAME">
        <source>Export</source>
        <extracomment>folder of data-file exports, beside the project file, until the user chooses another</extracomment>
        <translation>Export</translation>
    </message>
    <message id="MSG_SH_EXPORT_IMAGES_DEFAULT_FOLDER_NAME">
        <source>Exported images</source>
        <extracomment>folder of image-file exports, beside the project file, until the user chooses another</extracomment>
        <translation>Exported images</translation>
    </message>
    <message id="MSG_SH_EXPORT_SETTINGS_UNREADABLE">
        <source>The export settings kept from the last export cannot be read. The default settings are used.</source>
        <extracomment>warning when stored export settings are damaged</extracomment>
        <translation>The export settings kept from the last export cannot be read. The default settings are used.</translation>
    </message>
    <message id="MSG_SH_DEFAULT_EXPORT_DATA_FOLDER_DOESNOT_EXIST">
        <source>The export folder "%1" does not exist.
Create it?

No: export into your documents folder.</source>
        <extracomment>question before a quick export; %1: the folder</extracomment>
        <translation>The export folder "%1" does not exist.
Create it?

No: export into your documents folder.</translation>
    </message>
    <message id="MSG_SH_CANT_CREATE_EXPORT_FOLDER">
        <source>The export folder "%1" cannot be created. The files go into your documents folder.</source>
        <extracomment>warning; %1: the folder</extracomment>
        <translation>The export folder "%1" cannot be created. The files go into your documents folder.</translation>
    </message>
    <message id="MSG_SH_EXPORT_ALREADY_EXPORTED_DOCUMENTS">
        <source>Some of the selected documents have been exported before.
Export them again?</source>
        <extracomment>question before a quick export; No leaves those documents out</extracomment>
        <translation>Some of the selected documents have been exported before.
Export them again?</translation>
    </message>
    <message id="MSG_SH_EXPORT_TO_FILE">
        <source>Export to a Data File: Choose the Folder</source>
        <extracomment>caption of the folder dialog of the quick export to a data file</extracomment>
        <translation>Export to a Data File: Choose the Folder</translation>
    </message>
    <message id="MSG_SH_EXPORT_TO_IMAGE_FILE">
        <source>Export to Image Files: Choose the Folder</source>
        <extracomment>caption of the folder dialog of the quick export to image files</extracomment>
        <translation>Export to Image Files: Choose the Folder</translation>
    </message>
    <message id="MSG_SH_DOCUMENT_WITHOUT_DEFINITION_NOT_EXPORTED">
        <source>Document "%1" has no definition, so it has no field values to export; it was left out.</source>
        <extracomment>line of the export log; %1: the document name</extracomment>
        <translation>Document "%1" has no definition, so it has no field values to export; it was left out.</translation>
    </message>
    <message id="MSG_SH_MERGING_DOCUMENTS">
        <source>Merging documents</source>
        <extracomment>caption and text of the progress of merging documents</extracomment>
        <translation>Merging documents</translation>
    </message>
    <message id="MSG_SH_SPLITING_DOCUMENTS">
        <source>Splitting documents</source>
        <extracomment>caption and text of the progress of splitting documents</extracomment>
        <translation>Splitting documents</translation>
    </message>
    <message id="MSG_SH_ASSEMBLING_STATUS">
        <source>Assembling documents</source>
        <extracomment>caption and text of the progress of assembling documents</extracomment>
        <translation>Assembling documents</translation>
    </message>
    <message id="MSG_SH_DELETE_ORIGINAL_DOCUMENTS">
        <source>Deleting the cut documents from their batch</source>
        <extracomment>caption and text of the progress of deleting documents after they were pasted</extracomment>
        <translation>Deleting the cut documents from their batch</translation>
    </message>
    <message id="MSG_SH_LOST_CUTTED_PAGES">
        <source>The cut pages are no longer in the batch. Nothing was pasted.</source>
        <extracomment>message box</extracomment>
        <translation>The cut pages are no longer in the batch. Nothing was pasted.</translation>
    </message>
    <message id="MSG_SH_DOCUMENT_NOT_TAKEN_BY_EXPORT_SETTINGS">
        <source>Document "%1" was not exported: no export settings of its definition or of the batch type take it.</source>
        <extracomment>line of the export log; %1: the document name</extracomment>
        <translation>Document "%1" was not exported: no export settings of its definition or of the batch type take it.</translation>
    </message>
    <message id="MSG_SH_EXPORT_PROFILE_KIND_NOT_RUN">
        <source>The export settings "%1" are of a kind this station cannot export; they were not run.</source>
        <extracomment>line of the export log; %1: the name of the export settings</extracomment>
        <translation>The export settings "%1" are of a kind this station cannot export; they were not run.</translation>
    </message>
    <message id="MSG_SH_EXPORT_PROFILE_FAILED">
        <source>The export settings "%1" failed: %2</source>
        <extracomment>line of the export log; %1: the name of the export settings, %2: the reason</extracomment>
        <translation>The export settings "%1" failed: %2</translation>
    </message>
</context>
</TS>
