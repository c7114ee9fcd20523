<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_SH_COL_ANALYZED">
        <source>Analyzed</source>
        <extracomment>column heading of an explorer list</extracomment>
        <translation>Analyzed</translation>
    </message>
    <message id="MSG_SH_COL_ASSEMBLED">
        <source>Assembled</source>
        <extracomment>column heading of an explorer list</extracomment>
        <translation>Assembled</translation>
    </message>
    <message id="MSG_SH_COL_BATCH_ID">
        <source>Batch ID</source>
        <extracomment>column heading of an explorer list</extracomment>
        <translation>Batch ID</translation>
    </message>
    <message id="MSG_SH_COL_COMMENT">
        <source>Comment</source>
        <extracomment>column heading of an explorer list</extracomment>
        <translation>Comment</translation>
    </message>
    <message id="MSG_SH_COL_CONFIDENCE_LEVEL">
        <source>Confidence level</source>
        <extracomment>column heading of an explorer list</extracomment>
        <translation>Confidence level</translation>
    </message>
    <message id="MSG_SH_COL_DOCUMENTS_COUNT">
        <source>Documents</source>
        <extracomment>column heading of an explorer list</extracomment>
        <translation>Documents</translation>
    </message>
    <message id="MSG_SH_COL_ENABLED">
        <source>Enabled</source>
        <extracomment>column heading of an explorer list</extracomment>
        <translation>Enabled</translation>
    </message>
    <message id="MSG_SH_COL_ENABLE_RULE">
        <source>Enabled</source>
        <extracomment>column heading of an explorer list</extracomment>
        <translation>Enabled</translation>
    </message>
    <message id="MSG_SH_COL_EXCEPTIONS_SUBTASK">
        <source>Exceptions</source>
        <extracomment>column heading of an explorer list</extracomment>
        <translation>Exceptions</translation>
    </message>
    <message id="MSG_SH_COL_EXPLICIT_INVOKE_RULE">
        <source>Run explicitly</source>
        <extracomment>column heading of an explorer list</extracomment>
        <translation>Run explicitly</translation>
    </message>
    <message id="MSG_SH_COL_EXPORTED">
        <source>Exported</source>
        <extracomment>column heading of an explorer list</extracomment>
        <translation>Exported</translation>
    </message>
    <message id="MSG_SH_COL_EXTERNAL_ID">
        <source>External ID</source>
        <extracomment>column heading of an explorer list</extracomment>
        <translation>External ID</translation>
    </message>
    <message id="MSG_SH_COL_FOR_VERIFICATION_SYMBOLS">
        <source>Characters to verify</source>
        <extracomment>column heading of an explorer list</extracomment>
        <translation>Characters to verify</translation>
    </message>
    <message id="MSG_SH_COL_MODIFIED_BY">
        <source>Modified by</source>
        <extracomment>column heading of an explorer list</extracomment>
        <translation>Modified by</translation>
    </message>
    <message id="MSG_SH_COL_NAME">
        <source>Name</source>
        <extracomment>column heading of an explorer list</extracomment>
        <translation>Name</translation>
    </message>
    <message id="MSG_SH_COL_NUMBER">
        <source>No.</source>
        <extracomment>column heading of an explorer list</extracomment>
        <translation>No.</translation>
    </message>
    <message id="MSG_SH_COL_OPENED_BY">
        <source>Opened by</source>
        <extracomment>column heading of an explorer list</extracomment>
        <translation>Opened by</translation>
    </message>
    <message id="MSG_SH_COL_PAGES_COUNT">
        <source>Pages</source>
        <extracomment>column heading of an explorer list</extracomment>
        <translation>Pages</translation>
    </message>
    <message id="MSG_SH_COL_PRIORITY">
        <source>Priority</source>
        <extracomment>column heading of an explorer list</extracomment>
        <translation>Priority</translation>
    </message>
    <message id="MSG_SH_COL_PROCESS_NOTES">
        <source>Processing notes</source>
        <extracomment>column heading of an explorer list</extracomment>
        <translation>Processing notes</translation>
    </message>
    <message id="MSG_SH_COL_READ">
        <source>Recognized</source>
        <extracomment>column heading of an explorer list</extracomment>
        <translation>Recognized</translation>
    </message>
    <message id="MSG_SH_COL_RULE_CLASS_NAME">
        <source>Rule type</source>
        <extracomment>column heading of an explorer list</extracomment>
        <translation>Rule type</translation>
    </message>
    <message id="MSG_SH_COL_SOURCE">
        <source>Source</source>
        <extracomment>column heading of an explorer list</extracomment>
        <translation>Source</translation>
    </message>
    <message id="MSG_SH_COL_STAGE_ID">
        <source>Stage</source>
        <extracomment>column heading of an explorer list</extracomment>
        <translation>Stage</translation>
    </message>
    <message id="MSG_SH_COL_STATUS">
        <source>Status</source>
        <extracomment>column heading of an explorer list</extracomment>
        <translation>Status</translation>
    </message>
    <message id="MSG_SH_COL_TASK_ID">
        <source>Task ID</source>
        <extracomment>column heading of an explorer list</extracomment>
        <translation>Task ID</translation>
    </message>
    <message id="MSG_SH_COL_TYPE">
        <source>Type</source>
        <extracomment>column heading of an explorer list</extracomment>
        <translation>Type</translation>
    </message>
    <message id="MSG_SH_COL_UNCERTAIN_SYMBOLS">
        <source>Uncertain characters</source>
        <extracomment>column heading of an explorer list</extracomment>
        <translation>Uncertain characters</translation>
    </message>
    <message id="MSG_SH_COL_VERIFIED">
        <source>Verified</source>
        <extracomment>column heading of an explorer list</extracomment>
        <translation>Verified</translation>
    </message>
    <message id="MSG_SH_COL_WAITING_FOR">
        <source>Waiting for</source>
        <extracomment>column heading of an explorer list</extracomment>
        <translation>Waiting for</translation>
    </message>
    <message id="MSG_SH_BATCHES">
        <source>Batches</source>
        <extracomment>node of the project explorer that holds the project's batches</extracomment>
        <translation>Batches</translation>
    </message>
    <message id="MSG_SH_EMPTY_BATCH_NAME">
        <source>A batch name cannot be empty.</source>
        <extracomment>refusal of a batch rename to blanks only</extracomment>
        <translation>A batch name cannot be empty.</translation>
    </message>
    <message id="MSG_SH_CANT_DELETE_LOCKED_BATCH">
        <source>Some batches were not deleted because another user or task is working with them.</source>
        <extracomment>after deleting batches, some of which were held by someone else</extracomment>
        <translation>Some batches were not deleted because another user or task is working with them.</translation>
    </message>
    <message id="MSG_SH_LOWEST_PRIORITY">
        <source>Lowest</source>
        <extracomment>priority of a batch or task</extracomment>
        <translation>Lowest</translation>
    </message>
    <message id="MSG_SH_LOW_PRIORITY">
        <source>Low</source>
        <extracomment>priority of a batch or task</extracomment>
        <translation>Low</translation>
    </message>
    <message id="MSG_SH_NORMAL_PRIORITY">
        <source>Normal</source>
        <extracomment>priority of a batch or task</extracomment>
        <translation>Normal</translation>
    </message>
    <message id="MSG_SH_HIGH_PRIORITY">
        <source>High</source>
        <extracomment>priority of a batch or task</extracomment>
        <translation>High</translation>
    </message>
    <message id="MSG_SH_HIGHEST_PRIORITY">
        <source>Highest</source>
        <extracomment>priority of a batch or task</extracomment>
        <translation>Highest</translation>
    </message>
    <message id="MSG_SH_UNDEFINED_DOC">
        <source>Undefined document</source>
        <extracomment>title of a document that matched no document definition</extracomment>
        <translation>Undefined document</translation>
    </message>
    <message id="MSG_SH_UNPROCESSED_DOC">
        <source>Unprocessed document</source>
        <extracomment>title of a document that has no definition yet</extracomment>
        <translation>Unprocessed document</translation>
    </message>
    <message id="MSG_SH_ATTACHMENT_PAGE">
        <source>Attachment page</source>
        <extracomment>title of an attachment page, or of a loose page that is one</extracomment>
        <translation>Attachment page</translation>
    </message>
    <message id="MSG_SH_GHOST_DOC_TEMPLATE_NAME">
        <source>%1 (version %2, no longer in the project)</source>
        <extracomment>title of a document whose definition the project no longer holds: %1 definition name, %2 its version</extracomment>
        <translation>%1 (version %2, no longer in the project)</translation>
    </message>
    <message id="MSG_SH_OLD_DOC_TEMPLATE_NAME">
        <source>%1 (old version %2)</source>
        <extracomment>title of a document made by an older version of its definition: %1 definition name, %2 that version</extracomment>
        <translation>%1 (old version %2)</translation>
    </message>
    <message id="MSG_SH_DELIMETER_PAGE">
        <source>Separator page</source>
        <extracomment>title of a page that separates documents</extracomment>
        <translation>Separator page</translation>
    </message>
    <message id="MSG_SH_UNDEFINED_PAGE">
        <source>Undefined page</source>
        <extracomment>title of a page that matched no section</extracomment>
        <translation>Undefined page</translation>
    </message>
    <message id="MSG_SH_PAGE_TITLE_PATTERN">
        <source>%1 (page %2)</source>
        <extracomment>title of a page of a section with several pages: %1 section name, %2 page number in the section</extracomment>
        <translation>%1 (page %2)</translation>
    </message>
    <message id="MSG_SH_CANT_DELETE_LOCKED_DOCUMENT">
        <source>Some documents were not deleted because another user or task is working with them.</source>
        <extracomment>after deleting documents, some of which were held by someone else</extracomment>
        <translation>Some documents were not deleted because another user or task is working with them.</translation>
    </message>
    <message id="MSG_SH_DELETE_DOCUMENTS">
        <source>Deleting documents</source>
        <extracomment>caption and text of the progress of deleting documents</extracomment>
        <translation>Deleting documents</translation>
    </message>
    <message id="MSG_SH_CONFIDENCE_LEVEL">
        <source>%1% (%2 of %3)</source>
        <extracomment>confidence of a document: %1 percentage of certain characters, %2 their number, %3 recognized characters</extracomment>
        <translation>%1% (%2 of %3)</translation>
    </message>
    <message id="MSG_SH_UNCERTAIN_LEVEL">
        <source>%1% (%2 of %3)</source>
        <extracomment>share of uncertain characters: %1 percentage, %2 their number, %3 recognized characters</extracomment>
        <translation>%1% (%2 of %3)</translation>
    </message>
    <message id="MSG_SH_AWAITING_RECOGNITION">
        <source>Recognition</source>
        <extracomment>what a document waits for</extracomment>
        <translation>Recognition</translation>
    </message>
    <message id="MSG_SH_AWAITING_VERIFICATION">
        <source>Verification</source>
        <extracomment>what a document waits for</extracomment>
        <translation>Verification</translation>
    </message>
    <message id="MSG_SH_AWAITING_EXPORT">
        <source>Export</source>
        <extracomment>what a document waits for</extracomment>
        <translation>Export</translation>
    </message>
    <message id="MSG_SH_AWAITING_NONE">
        <source>Nothing</source>
        <extracomment>what a document waits for: it is exported</extracomment>
        <translation>Nothing</translation>
    </message>
    <message id="MSG_SH_DOC_IN_SUBTASK">
        <source>Sent to exceptions</source>
        <extracomment>status of a document of a task</extracomment>
        <translation>Sent to exceptions</translation>
    </message>
    <message id="MSG_SH_DOC_ASSEMBLED">
        <source>Assembled</source>
        <extracomment>status of a document of a task</extracomment>
        <translation>Assembled</translation>
    </message>
    <message id="MSG_SH_DOC_VERIFIED">
        <source>Verified</source>
        <extracomment>status of a document of a task</extracomment>
        <translation>Verified</translation>
    </message>
    <message id="MSG_SH_CANT_DROP_TO_SORTED_LIST">
        <source>Documents and pages can be put in place only while the list is sorted by number in ascending order.</source>
        <extracomment>refusal of a drop between rows of a list sorted otherwise</extracomment>
        <translation>Documents and pages can be put in place only while the list is sorted by number in ascending order.</translation>
    </message>
    <message id="MSG_SH_MOVING_DOCUMENTS">
        <source>Moving documents</source>
        <extracomment>caption and text of the progress of moving documents into a batch</extracomment>
        <translation>Moving documents</translation>
    </message>
    <message id="MSG_SH_COPYING_DOCUMENTS">
        <source>Copying documents</source>
        <extracomment>caption and text of the progress of copying documents into a batch</extracomment>
        <translation>Copying documents</translation>
    </message>
    <message id="MSG_SH_ADDING_IMAGE_PROCESS">
        <source>Adding images</source>
        <extracomment>caption and text of the progress of adding dropped image files</extracomment>
        <translation>Adding images</translation>
    </message>
    <message id="MSG_SH_LANGUAGE_DB">
        <source>Recognition Languages</source>
        <extracomment>root folder of the recognition-language trees</extracomment>
        <translation>Recognition Languages</translation>
    </message>
    <message id="MSG_SH_NATURAL_LANGUAGE">
        <source>Natural Languages</source>
        <extracomment>folder of recognition languages in the language trees</extracomment>
        <translation>Natural Languages</translation>
    </message>
    <message id="MSG_SH_TIME_DATA_TYPE">
        <source>Dates and Times</source>
        <extracomment>folder of recognition languages in the language trees</extracomment>
        <translation>Dates and Times</translation>
    </message>
    <message id="MSG_SH_NUMBER_DATA_TYPE">
        <source>Numbers</source>
        <extracomment>folder of recognition languages in the language trees</extracomment>
        <translation>Numbers</translation>
    </message>
    <message id="MSG_SH_CURRENCY_DATA_TYPE">
        <source>Currency Amounts</source>
        <extracomment>folder of recognition languages in the language trees</extracomment>
        <translation>Currency Amounts</translation>
    </message>
    <message id="MSG_SH_ADDRESS_DATA_TYPE">
        <source>Addresses</source>
        <extracomment>folder of recognition languages in the language trees</extracomment>
        <translation>Addresses</translation>
    </message>
    <message id="MSG_SH_NAME_DATA_TYPE">
        <source>Names</source>
        <extracomment>folder of recognition languages in the language trees</extracomment>
        <translation>Names</translation>
    </message>
    <message id="MSG_SH_CODE_DATA_TYPE">
        <source>Codes and Identifiers</source>
        <extracomment>folder of recognition languages in the language trees</extracomment>
        <translation>Codes and Identifiers</translation>
    </message>
    <message id="MSG_SH_THUMBNAIL_RUBBISH_PAGE">
        <source>This page does not belong to the document.</source>
        <extracomment>tip of the rubbish-page mark</extracomment>
        <translation>This page does not belong to the document.</translation>
    </message>
    <message id="MSG_SH_THUMBNAIL_LEFT_ATTACHMENT_MISSING">
        <source>An attachment page is missing before this page.</source>
        <extracomment>tip of the missing-items mark</extracomment>
        <translation>An attachment page is missing before this page.</translation>
    </message>
    <message id="MSG_SH_THUMBNAIL_RIGHT_ATTACHMENT_MISSING">
        <source>An attachment page is missing after this page.</source>
        <extracomment>tip of the missing-items mark</extracomment>
        <translation>An attachment page is missing after this page.</translation>
    </message>
    <message id="MSG_SH_THUMBNAIL_LEFT_ATTACHMENTS_MISSING">
        <source>%1 attachment pages are missing before this page.</source>
        <extracomment>%1: number of pages</extracomment>
        <translation>%1 attachment pages are missing before this page.</translation>
    </message>
    <message id="MSG_SH_THUMBNAIL_RIGHT_ATTACHMENTS_MISSING">
        <source>%1 attachment pages are missing after this page.</source>
        <extracomment>%1: number of pages</extracomment>
        <translation>%1 attachment pages are missing after this page.</translation>
    </message>
    <message id="MSG_SH_THUMBNAIL_LEFT_TEMPLATE_MISSING">
        <source>The section &lt;%1&gt; is missing before this page.</source>
        <extracomment>%1: section name</extracomment>
        <translation>The section &lt;%1&gt; is missing before this page.</translation>
    </message>
    <message id="MSG_SH_THUMBNAIL_RIGHT_TEMPLATE_MISSING">
        <source>The section &lt;%1&gt; is missing after this page.</source>
        <extracomment>%1: section name</extracomment>
        <translation>The section &lt;%1&gt; is missing after this page.</translation>
    </message>
    <message id="MSG_SH_THUMBNAIL_LEFT_TEMPLATES_MISSING">
        <source>%1 pages of the section &lt;%2&gt; are missing before this page.</source>
        <extracomment>%1: number of pages, %2: section name</extracomment>
        <translation>%1 pages of the section &lt;%2&gt; are missing before this page.</translation>
    </message>
    <message id="MSG_SH_THUMBNAIL_RIGHT_TEMPLATES_MISSING">
        <source>%1 pages of the section &lt;%2&gt; are missing after this page.</source>
        <extracomment>%1: number of pages, %2: section name</extracomment>
        <translation>%1 pages of the section &lt;%2&gt; are missing after this page.</translation>
    </message>
    <message id="MSG_SH_ASSEMBLING_RULE_IS_OBSOLATED">
        <source>The assembling rule refers to a section that no longer exists.</source>
        <extracomment>tip of the missing-items mark</extracomment>
        <translation>The assembling rule refers to a section that no longer exists.</translation>
    </message>
    <message id="MSG_SH_THUMBNAIL_CORRECT_SECTIONS_SET">
        <source>Expected sections: </source>
        <extracomment>first label line before the list of sections</extracomment>
        <translation>Expected sections: </translation>
    </message>
    <message id="MSG_SH_THUMBNAIL_CORRECT_PAGEORDER">
        <source>Expected page order: </source>
        <extracomment>first label line before the list of sections</extracomment>
        <translation>Expected page order: </translation>
    </message>
    <message id="MSG_SH_THUMBNAIL_PAGES">
        <source>(%1 pages)</source>
        <extracomment>%1: a number of pages or a range such as 1..3</extracomment>
        <translation>(%1 pages)</translation>
    </message>
    <message id="MSG_SH_THUMBNAIL_ANNEX_PAGE">
        <source>an attachment page</source>
        <extracomment>part of the first label line</extracomment>
        <translation>an attachment page</translation>
    </message>
    <message id="MSG_SH_THUMBNAIL_ANNEX_PAGES">
        <source>%1 attachment pages</source>
        <extracomment>%1: a number of pages or a range such as 1..3</extracomment>
        <translation>%1 attachment pages</translation>
    </message>
    <message id="MSG_SH_SENT_TO_EXCEPTION">
        <source>Sent to exceptions: %1</source>
        <extracomment>%1: the note of the task explorer</extracomment>
        <translation>Sent to exceptions: %1</translation>
    </message>
    <message id="MSG_SH_DOCUMENT_UNASSEMBLED_SEARCH_FINISHED">
        <source>There are no more documents with assembling errors.</source>
        <extracomment>message box</extracomment>
        <translation>There are no more documents with assembling errors.</translation>
    </message>
    <message id="MSG_SH_THUMBNAIL_DROP_OBJECTS">
        <source>Moving the dropped items...</source>
        <extracomment>wait text</extracomment>
        <translation>Moving the dropped items...</translation>
    </message>
    <message id="MSG_SH_WORK_BATCHES">
        <source>Batches</source>
        <extracomment>status pane: the project explorer shows the work batches</extracomment>
        <translation>Batches</translation>
    </message>
    <message id="MSG_SH_TEST_BATCHES">
        <source>Test batches</source>
        <extracomment>status pane: the project explorer shows the test batches</extracomment>
        <translation>Test batches</translation>
    </message>
    <message id="MSG_SH_PROPERTY_BATCHES_COUNT">
        <source>Batches: %1</source>
        <extracomment>status pane; %1: number of batches</extracomment>
        <translation>Batches: %1</translation>
    </message>
    <message id="MSG_SH_DEFAULT_BATCH_NAME_PREFIX">
        <source>Batch</source>
        <extracomment>name of a new batch before its number</extracomment>
        <translation>Batch</translation>
    </message>
    <message id="MSG_SH_DEFAULT_TEST_BATCH_NAME_PREFIX">
        <source>Test batch</source>
        <extracomment>name of a new test batch before its number</extracomment>
        <translation>Test batch</translation>
    </message>
    <message id="MSG_SH_ANALYZE_STATUS">
        <source>Analysis</source>
        <extracomment>operation caption</extracomment>
        <translation>Analysis</translation>
    </message>
    <message id="MSG_SH_IMPORT_IMAGES_PROCESS">
        <source>Importing Images</source>
        <extracomment>operation caption</extracomment>
        <translation>Importing Images</translation>
    </message>
    <message id="ERR_SH_IMPORT_CURRENT_BATCH_MUST_BE_SPECIFIED">
        <source>Select the one batch the images are to go into.</source>
        <extracomment>error of image acquisition</extracomment>
        <translation>Select the one batch the images are to go into.</translation>
    </message>
    <message id="MSG_SH_SCANNER_IS_ABSENT">
        <source>No scanner is connected to this computer.</source>
        <extracomment>message box</extracomment>
        <translation>No scanner is connected to this computer.</translation>
    </message>
    <message id="MSG_SH_EXPORT_BATCH_FAILED">
        <source>Batch "%1" was not exported: %2</source>
        <extracomment>line of the export log; %1: batch name, %2: the reason</extracomment>
        <translation>Batch "%1" was not exported: %2</translation>
    </message>
    <message id="MSG_SH_EXPORT_BATCH_MESSAGE">
        <source>Batch "%1": %2</source>
        <extracomment>line of the export log about a document or profile of a batch whose other documents went on; %1: batch name, %2: what happened</extracomment>
        <translation>Batch "%1": %2</translation>
    </message>
    <message id="MSG_SH_NO_DEFINED_DOCUMENTS_TO_EXPORT">
        <source>Batch "%1": no document has a definition, so there are no field values to export.</source>
        <extracomment>line of the export log; %1: batch name</extracomment>
        <translation>Batch "%1": no document has a definition, so there are no field values to export.</translation>
    </message>
    <message id="MSG_SH_ADD_IMAGES_CAPTION">
        <source>Add Images</source>
        <extracomment>caption of the file dialog</extracomment>
        <translation>Add Images</translation>
    </message>
    <message id="MSG_SH_SELECT_SCANNER_CAPTION">
        <source>Scan</source>
        <extracomment>caption of the scanner choice</extracomment>
        <translation>Scan</translation>
    </message>
    <message id="MSG_SH_SELECT_SCANNER_LABEL">
        <source>Scanner:</source>
        <extracomment>label of the scanner list</extracomment>
        <translation>Scanner:</translation>
    </message>
    <message id="MSG_SH_SELECT_BATCH_TYPE_CAPTION">
        <source>New Batch</source>
        <extracomment>caption of the batch type choice</extracomment>
        <translation>New Batch</translation>
    </message>
    <message id="MSG_SH_SELECT_BATCH_TYPE_LABEL">
        <source>Batch type:</source>
        <extracomment>label of the batch type list</extracomment>
        <translation>Batch type:</translation>
    </message>
    <message id="MSG_SH_DOCUMENTTEMPLATES_DB">
        <source>Document definitions</source>
        <translation>Document definitions</translation>
    </message>
    <message id="MSG_SH_MENU_ITEM_CUSTOMIZE">
        <source>Customize...</source>
        <extracomment>last item of a grid's header menu, opening the column settings</extracomment>
        <translation>Customize...</translation>
    </message>
    <message id="MSG_SH_BATCHES_HAVE_NO_DOCUMENTS">
        <source>The selected batches have no documents: there is nothing to process. Add images to a batch first.</source>
        <extracomment>message box</extracomment>
        <translation>The selected batches have no documents: there is nothing to process. Add images to a batch first.</translation>
    </message>
    <message id="MSG_SH_RECOGNITION_STARTED">
        <source>Recognition goes on in the background; its task shows how far it is.</source>
        <extracomment>status bar text after a recognition was started in the background</extracomment>
        <translation>Recognition goes on in the background; its task shows how far it is.</translation>
    </message>
    <message id="MSG_SH_ADDING_IMAGES_ENDED">
        <source>Adding images ended: %1 page(s) from %2 file(s) went into batch "%3".</source>
        <extracomment>status bar text; %1: pages added, %2: files chosen, %3: batch</extracomment>
        <translation>Adding images ended: %1 page(s) from %2 file(s) went into batch "%3".</translation>
    </message>
    <message id="MSG_SH_PROTECTED_FILES_SKIPPED">
        <source>Protected files skipped: %1.</source>
        <extracomment>added to the end of the adding-images text; %1: the names of the files, separated by commas</extracomment>
        <translation>Protected files skipped: %1.</translation>
    </message>
    <message id="MSG_SH_PROTECTED_FILE_SKIPPED">
        <source>The protected file "%1" was skipped.</source>
        <extracomment>%1: the file's name</extracomment>
        <translation>The protected file "%1" was skipped.</translation>
    </message>
    <message id="MSG_SH_ADDING_IMAGES_CANCELLED">
        <source>Adding images canceled: %1 page(s) from %2 file(s) went into batch "%3".</source>
        <extracomment>status bar text; %1: pages added, %2: files chosen, %3: batch</extracomment>
        <translation>Adding images canceled: %1 page(s) from %2 file(s) went into batch "%3".</translation>
    </message>
    <message id="MSG_SH_EMPTY_TASK">
        <source>The task holds no documents to work on. It was not sent.</source>
        <translation>The task holds no documents to work on. It was not sent.</translation>
    </message>
    <message id="MSG_SH_PREVIOUS_COMMENT">
        <source>Comment of the previous station: %1</source>
        <extracomment>the comment a dialog starts with: %1 the task's comment</extracomment>
        <translation>Comment of the previous station: %1</translation>
    </message>
    <message id="MSG_SH_SEND_TO_STAGE_CAPTION">
        <source>Send the Task to a Stage</source>
        <extracomment>dialog caption</extracomment>
        <translation>Send the Task to a Stage</translation>
    </message>
    <message id="MSG_SH_POSTPONE_TASK_PROMPRT">
        <source>Postpone the Task</source>
        <extracomment>dialog caption</extracomment>
        <translation>Postpone the Task</translation>
    </message>
    <message id="MSG_SH_CREATE_SUBTASKS_BEFORE_POSTPONE">
        <source>Documents were set aside for exception tasks. Create those tasks before the task is postponed?
If not, the documents stay in the task.</source>
        <translation>Documents were set aside for exception tasks. Create those tasks before the task is postponed?
If not, the documents stay in the task.</translation>
    </message>
    <message id="MSG_SH_CREATE_SUBTASKS_BEFORE_CANCEL">
        <source>Documents were set aside for exception tasks. Create those tasks before the task is canceled?
If not, the documents stay in the task.</source>
        <translation>Documents were set aside for exception tasks. Create those tasks before the task is canceled?
If not, the documents stay in the task.</translation>
    </message>
    <message id="MSG_SH_PENDING_EXCEPTIONS_GO_WITH_TASK">
        <source>The documents set aside for exception tasks go to the exceptions with the whole task: no separate exception tasks are created.</source>
        <translation>The documents set aside for exception tasks go to the exceptions with the whole task: no separate exception tasks are created.</translation>
    </message>
    <message id="MSG_SH_SET_ASIDE_FOR_EXCEPTIONS">
        <source>Set aside for exceptions</source>
        <extracomment>note of a document set aside for an exception task without a comment</extracomment>
        <translation>Set aside for exceptions</translation>
    </message>
    <message id="MSG_SH_SEND_DOCS_TO_EXCEPTIONS">
        <source>Set the Documents Aside for Exceptions</source>
        <extracomment>dialog caption</extracomment>
        <translation>Set the Documents Aside for Exceptions</translation>
    </message>
    <message id="MSG_SH_DISBALE_BATCH_INTEGRITY_CHECK_PROMPT">
        <source>The batch is not whole:
%1
Switch the batch's integrity check off and send it on?</source>
        <extracomment>%1 the integrity errors</extracomment>
        <translation>The batch is not whole:
%1
Switch the batch's integrity check off and send it on?</translation>
    </message>
    <message id="MSG_SH_NO_ERRORS_IN_BATCH">
        <source>The batch has no integrity errors.</source>
        <translation>The batch has no integrity errors.</translation>
    </message>
    <message id="MSG_SH_NO_BATCH_TYPES">
        <source>The project has no batch types to choose from.</source>
        <translation>The project has no batch types to choose from.</translation>
    </message>
    <message id="MSG_SH_NEW_DEFINITION_CAPTION">
        <source>New Document Definition</source>
        <translation>New Document Definition</translation>
    </message>
    <message id="MSG_SH_NEW_DEFINITION_LABEL">
        <source>Name of the new document definition:</source>
        <translation>Name of the new document definition:</translation>
    </message>
    <message id="MSG_SH_NEW_DEFINITION_NAME">
        <source>New definition</source>
        <translation>New definition</translation>
    </message>
    <message id="MSG_SH_RECOGNITION_ENDED">
        <source>Recognition ended. Documents recognized: %1 of %2.</source>
        <extracomment>status bar text; %1: recognized documents, %2: documents of the batches</extracomment>
        <translation>Recognition ended. Documents recognized: %1 of %2.</translation>
    </message>
    <message id="MSG_SH_RECOGNITION_CANCELLED">
        <source>Recognition canceled. Documents recognized: %1 of %2.</source>
        <extracomment>status bar text; %1: recognized documents, %2: documents of the batches</extracomment>
        <translation>Recognition canceled. Documents recognized: %1 of %2.</translation>
    </message>
    <message id="MSG_SH_NOTHING_RECOGNIZED">
        <source>No document was recognized. Recognition reads the fields of a document definition, and no document of the batches (%1 in all) matches a definition of this project: add document definitions, or check that the pages are the forms they describe.</source>
        <extracomment>message box; %1: documents of the batches</extracomment>
        <translation>No document was recognized. Recognition reads the fields of a document definition, and no document of the batches (%1 in all) matches a definition of this project: add document definitions, or check that the pages are the forms they describe.</translation>
    </message>
    <message id="MSG_SH_ANALYSIS_ENDED">
        <source>Analysis ended. Documents matching a document definition: %1 of %2.</source>
        <extracomment>status bar text; %1: documents with a definition, %2: documents of the batches</extracomment>
        <translation>Analysis ended. Documents matching a document definition: %1 of %2.</translation>
    </message>
    <message id="MSG_SH_ANALYSIS_CANCELLED">
        <source>Analysis canceled. Documents matching a document definition: %1 of %2.</source>
        <extracomment>status bar text; %1: documents with a definition, %2: documents of the batches</extracomment>
        <translation>Analysis canceled. Documents matching a document definition: %1 of %2.</translation>
    </message>
    <message id="MSG_SH_EXPORT_STARTED">
        <source>Export goes on in the background; this line says what it did once it has ended.</source>
        <extracomment>status bar text after the user let an export run on in the background</extracomment>
        <translation>Export goes on in the background; this line says what it did once it has ended.</translation>
    </message>
    <message id="MSG_SH_EXPORT_ENDED">
        <source>Export ended. Documents exported: %1 of %2, into %3.</source>
        <extracomment>status bar text; %1: exported documents, %2: documents of the batches, %3: folder</extracomment>
        <translation>Export ended. Documents exported: %1 of %2, into %3.</translation>
    </message>
    <message id="MSG_SH_EXPORT_ENDED_NOWHERE">
        <source>Export ended. Documents exported: %1 of %2.</source>
        <extracomment>status bar text when no export settings ran; %1: exported documents, %2: documents of the batches</extracomment>
        <translation>Export ended. Documents exported: %1 of %2.</translation>
    </message>
    <message id="MSG_SH_EXPORT_CANCELLED_NOWHERE">
        <source>Export canceled. Documents exported: %1 of %2.</source>
        <extracomment>status bar text when no export settings ran; %1: exported documents, %2: documents of the batches</extracomment>
        <translation>Export canceled. Documents exported: %1 of %2.</translation>
    </message>
    <message id="MSG_SH_EXPORT_FAILED_STATUS">
        <source>Export into %1 failed: %2</source>
        <extracomment>status bar text; %1: folder, %2: the reason</extracomment>
        <translation>Export into %1 failed: %2</translation>
    </message>
    <message id="MSG_SH_EXPORT_CANCELLED">
        <source>Export canceled. Documents exported: %1 of %2, into %3.</source>
        <extracomment>status bar text; %1: exported documents, %2: documents of the batches, %3: folder</extracomment>
        <translation>Export canceled. Documents exported: %1 of %2, into %3.</translation>
    </message>
    <message id="MSG_SH_NO_IMPORT_PROFILES">
        <source>There is no import profile to choose: the project has no hot folders and you have no scanning profiles.</source>
        <extracomment>message box</extracomment>
        <translation>There is no import profile to choose: the project has no hot folders and you have no scanning profiles.</translation>
    </message>
    <message id="MSG_SH_OVERVIEW">
        <source>Page</source>
        <extracomment>pane title of the document window</extracomment>
        <translation>Page</translation>
    </message>
    <message id="MSG_SH_FORMVIEW">
        <source>Form</source>
        <extracomment>pane title of the document window</extracomment>
        <translation>Form</translation>
    </message>
    <message id="MSG_SH_ERRORVIEW">
        <source>Errors</source>
        <extracomment>pane title of the document window</extracomment>
        <translation>Errors</translation>
    </message>
    <message id="MSG_SH_FORMATERRORVIEW">
        <source>Format Errors</source>
        <extracomment>pane title of the document window</extracomment>
        <translation>Format Errors</translation>
    </message>
    <message id="MSG_SH_ASK_FOR_SAVE_CHANGES">
        <source>The document has input that is not stored yet. Store it?</source>
        <extracomment>message box with Yes, No and Cancel</extracomment>
        <translation>The document has input that is not stored yet. Store it?</translation>
    </message>
    <message id="MSG_SH_DONT_SHOW_DIALOG_AGAIN">
        <source>Do not ask again</source>
        <extracomment>check box of a message box</extracomment>
        <translation>Do not ask again</translation>
    </message>
    <message id="MSG_SH_DOC_LAYOUT_BTN_TEXT">
        <source>Layout</source>
        <extracomment>text button in the document pane's caption that opens the layout menu</extracomment>
        <translation>Layout</translation>
    </message>
    <message id="MSG_SH_DOC_FIELD_IS_LOST">
        <source>The field is no longer there: its document or the field itself was removed.</source>
        <extracomment>message box</extracomment>
        <translation>The field is no longer there: its document or the field itself was removed.</translation>
    </message>
    <message id="MSG_SH_DOCUMENT_UNCERTAIN_SEARCH_FINISHED">
        <source>No document of the batch has unverified places left.</source>
        <extracomment>message box</extracomment>
        <translation>No document of the batch has unverified places left.</translation>
    </message>
    <message id="MSG_SH_DOCUMENT_RULE_ERROR_SEARCH_FINISHED">
        <source>No document of the batch has rule errors left.</source>
        <extracomment>message box</extracomment>
        <translation>No document of the batch has rule errors left.</translation>
    </message>
    <message id="MSG_SH_TASK_DOCUMENT_UNCERTAIN_SEARCH_FINISHED">
        <source>No document of the task has unverified places left.</source>
        <extracomment>message box</extracomment>
        <translation>No document of the task has unverified places left.</translation>
    </message>
    <message id="MSG_SH_TASK_DOCUMENT_RULE_ERROR_SEARCH_FINISHED">
        <source>No document of the task has rule errors left.</source>
        <extracomment>message box</extracomment>
        <translation>No document of the task has rule errors left.</translation>
    </message>
    <message id="MSG_SH_TASK_DOCUMENT_UNASSEMBLED_SEARCH_FINISHED">
        <source>No document of the task has assembling errors left.</source>
        <extracomment>message box</extracomment>
        <translation>No document of the task has assembling errors left.</translation>
    </message>
    <message id="MSG_SH_DOCUMENT_ERROR_SEARCH_FINISHED">
        <source>No document of the batch has errors left.</source>
        <extracomment>message box</extracomment>
        <translation>No document of the batch has errors left.</translation>
    </message>
    <message id="MSG_SH_JUMP_TO_FIRST_DOC_CONFIRM">
        <source>This is the last document of the batch. Continue with the first one?</source>
        <extracomment>Yes/No message box</extracomment>
        <translation>This is the last document of the batch. Continue with the first one?</translation>
    </message>
    <message id="MSG_SH_JUMP_TO_LAST_DOC_CONFIRM">
        <source>This is the first document of the batch. Continue with the last one?</source>
        <extracomment>Yes/No message box</extracomment>
        <translation>This is the first document of the batch. Continue with the last one?</translation>
    </message>
    <message id="MSG_SH_LAST_VERSION_TEMPLATE_DISABLED">
        <source>The latest version of the definition "%1" is disabled or missing: its documents stay as they are.</source>
        <extracomment>message box text: %1 definition name</extracomment>
        <translation>The latest version of the definition "%1" is disabled or missing: its documents stay as they are.</translation>
    </message>
    <message id="MSG_SH_NOTHING_TO_UPDATE">
        <source>None of the selected documents needs an update to a newer definition version.</source>
        <extracomment>message box text</extracomment>
        <translation>None of the selected documents needs an update to a newer definition version.</translation>
    </message>
    <message id="MSG_SH_UPDATE_DOCUMENTS">
        <source>Update the documents to the latest definition versions?</source>
        <extracomment>Yes/No message box</extracomment>
        <translation>Update the documents to the latest definition versions?</translation>
    </message>
    <message id="MSG_SH_CHANGE_MAY_LOSS_DATA">
        <source>The newer definition versions may leave out data the documents hold.</source>
        <extracomment>message box text</extracomment>
        <translation>The newer definition versions may leave out data the documents hold.</translation>
    </message>
    <message id="MSG_SH_CHANGE_MAY_REQUIRE_REVALIDATION">
        <source>The documents may need to be checked again.</source>
        <extracomment>message box text</extracomment>
        <translation>The documents may need to be checked again.</translation>
    </message>
    <message id="MSG_SH_CHANGE_MAY_REQUIRE_RERECOGNITION">
        <source>The documents may need to be recognized again.</source>
        <extracomment>message box text</extracomment>
        <translation>The documents may need to be recognized again.</translation>
    </message>
    <message id="MSG_SH_UPDATE_TO_LATEST_STATUS">
        <source>Updating to the latest definitions</source>
        <extracomment>operation caption</extracomment>
        <translation>Updating to the latest definitions</translation>
    </message>
    <message id="MSG_SH_SETTING_DOCUMENT_TEMPLATE">
        <source>Setting the document definition...</source>
        <extracomment>status bar text while waiting</extracomment>
        <translation>Setting the document definition...</translation>
    </message>
    <message id="MSG_SH_SEND_DOCS_TO_STAGE_PROMPT">
        <source>Sen&amp;d Documents to Stage...</source>
        <extracomment>menu item text of the command that sends the selected documents to a processing stage</extracomment>
        <translation>Sen&amp;d Documents to Stage...</translation>
    </message>
    <message id="MSG_SH_AVAILABLE_STAGES_CAPTION">
        <source>Queues</source>
        <extracomment>caption of a pane of the queues work area</extracomment>
        <translation>Queues</translation>
    </message>
    <message id="MSG_SH_POSTPONED_TASKS_CAPTION">
        <source>Postponed Tasks</source>
        <extracomment>caption of a pane of the queues work area</extracomment>
        <translation>Postponed Tasks</translation>
    </message>
    <message id="MSG_SH_STAGE_CAPTION">
        <source>Queue: %1</source>
        <extracomment>caption of a pane of the queues work area; %1: the stage's name</extracomment>
        <translation>Queue: %1</translation>
    </message>
    <message id="MSG_SH_COL_STAGE">
        <source>Queue</source>
        <extracomment>column heading of a server list</extracomment>
        <translation>Queue</translation>
    </message>
    <message id="MSG_SH_COL_EST_TASKCOUNT">
        <source>Tasks (estimated)</source>
        <extracomment>column heading of a server list</extracomment>
        <translation>Tasks (estimated)</translation>
    </message>
    <message id="MSG_SH_COL_DOCUMENTCOUNT">
        <source>Documents</source>
        <extracomment>column heading of a server list</extracomment>
        <translation>Documents</translation>
    </message>
    <message id="MSG_SH_COL_TASKCOUNT">
        <source>Tasks</source>
        <extracomment>column heading of a server list</extracomment>
        <translation>Tasks</translation>
    </message>
    <message id="MSG_SH_COL_BATCHCOUNT">
        <source>Batches</source>
        <extracomment>column heading of a server list</extracomment>
        <translation>Batches</translation>
    </message>
    <message id="MSG_SH_COL_MAXPRIORITY">
        <source>Highest Priority</source>
        <extracomment>column heading of a server list</extracomment>
        <translation>Highest Priority</translation>
    </message>
    <message id="MSG_SH_COL_USERASSIGNED">
        <source>Assigned to Me</source>
        <extracomment>column heading of a server list</extracomment>
        <translation>Assigned to Me</translation>
    </message>
    <message id="MSG_SH_COL_CREATION_TIME">
        <source>Created</source>
        <extracomment>column heading of a server list</extracomment>
        <translation>Created</translation>
    </message>
    <message id="MSG_SH_COL_USER">
        <source>User</source>
        <extracomment>column heading of a server list</extracomment>
        <translation>User</translation>
    </message>
    <message id="MSG_SH_COL_STATE">
        <source>State</source>
        <extracomment>column heading of a server list</extracomment>
        <translation>State</translation>
    </message>
    <message id="MSG_SH_COL_TASKID">
        <source>Task ID</source>
        <extracomment>column heading of a server list</extracomment>
        <translation>Task ID</translation>
    </message>
    <message id="MSG_SH_POSTPONED_STATE">
        <source>Postponed</source>
        <extracomment>queues work area</extracomment>
        <translation>Postponed</translation>
    </message>
    <message id="MSG_SH_TAKEN_STATE">
        <source>Taken</source>
        <extracomment>state of a task that a station or a worker holds, in a queue's task list</extracomment>
        <translation>Taken</translation>
    </message>
    <message id="MSG_SH_TASK_HELD">
        <source>%1 is working on this task. It can be taken once it is given back. The list is read again.</source>
        <extracomment>queues work area; %1: the login and machine of the station or worker that holds the task</extracomment>
        <translation>%1 is working on this task. It can be taken once it is given back. The list is read again.</translation>
    </message>
    <message id="MSG_SH_NUM_OF_BATCHES">
        <source>batches</source>
        <extracomment>after a number in the next-task row of a queue's task list</extracomment>
        <translation>batches</translation>
    </message>
    <message id="MSG_SH_NUM_OF_DOCUMENTS">
        <source>documents</source>
        <extracomment>after a number in the next-task row of a queue's task list</extracomment>
        <translation>documents</translation>
    </message>
    <message id="MSG_SH_NUM_OF_TASKS">
        <source>tasks</source>
        <extracomment>after a number in the next-task row of a queue's task list</extracomment>
        <translation>tasks</translation>
    </message>
    <message id="MSG_SH_AUTOTASK">
        <source>Next task</source>
        <extracomment>queues work area</extracomment>
        <translation>Next task</translation>
    </message>
    <message id="MSG_SH_NO_TASKS">
        <source>There is no task to take in this queue now. The list is read again.</source>
        <extracomment>queues work area</extracomment>
        <translation>There is no task to take in this queue now. The list is read again.</translation>
    </message>
    <message id="MSG_SH_OPENING_TASK">
        <source>Opening the task...</source>
        <extracomment>queues work area</extracomment>
        <translation>Opening the task...</translation>
    </message>
    <message id="MSG_SH_CLOSE_TASK_WITH_UNPROCESSED_DOCS">
        <source>Some documents of the task have not been processed yet. Complete the task all the same?</source>
        <extracomment>question before a task is completed</extracomment>
        <translation>Some documents of the task have not been processed yet. Complete the task all the same?</translation>
    </message>
    <message id="MSG_TASK_ERRORS_LIST_STR">
        <source>The task still has %1.
Do you want to go to the next document with errors?
Yes: go to it. No: complete the task as it is. Cancel: stay in the task.</source>
        <extracomment>question before a task is completed: %1 the kinds of errors, joined by commas</extracomment>
        <translation>The task still has %1.
Do you want to go to the next document with errors?
Yes: go to it. No: complete the task as it is. Cancel: stay in the task.</translation>
    </message>
    <message id="MSG_TASK_HAS_ASSEMBLING_ERROR">
        <source>documents that are not assembled</source>
        <extracomment>kind of error in the list of a task's errors</extracomment>
        <translation>documents that are not assembled</translation>
    </message>
    <message id="MSG_TASK_HAS_RULE_ERROR">
        <source>rule errors</source>
        <extracomment>kind of error in the list of a task's errors</extracomment>
        <translation>rule errors</translation>
    </message>
    <message id="MSG_TASK_HAS_NEED_VERIFICATION_CHARS">
        <source>characters that need verification</source>
        <extracomment>kind of error in the list of a task's errors</extracomment>
        <translation>characters that need verification</translation>
    </message>
    <message id="ERR_SH_TASK_HAS_UNASSIGNED_DOCS">
        <source>Every document of an exceptions task must be added to an exception task before the task is completed.</source>
        <extracomment>error when a task of the exceptions stage is completed</extracomment>
        <translation>Every document of an exceptions task must be added to an exception task before the task is completed.</translation>
    </message>
    <message id="MSG_SH_TASK_DOCUMENT_ERROR_SEARCH_FINISHED">
        <source>No more documents of the task have errors.</source>
        <extracomment>message at the end of a search for the task's documents with errors</extracomment>
        <translation>No more documents of the task have errors.</translation>
    </message>
</context>
</TS>
