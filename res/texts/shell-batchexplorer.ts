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
    <message id="MSG_SH_EXPORT_FOLDER_CAPTION">
        <source>Export page images to</source>
        <extracomment>caption of the folder dialog of the image export</extracomment>
        <translation>Export page images to</translation>
    </message>
    <message id="MSG_SH_DOCUMENT_PANE_EMPTY">
        <source>No document is open.</source>
        <extracomment>the document pane while it shows no document</extracomment>
        <translation>No document is open.</translation>
    </message>
</context>
</TS>
