<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_SH_EMPTY_POPUP_LIST_ITEM_TEXT">
        <source>(empty)</source>
        <extracomment>entry of a popup list that has nothing to offer</extracomment>
        <translation>(empty)</translation>
    </message>
    <message id="MSG_SH_PROCCESS_ERROR">
        <source>Errors: %1</source>
        <extracomment>%1: number of errors so far</extracomment>
        <translation>Errors: %1</translation>
    </message>
    <message id="MSG_SH_PROCCESS_SHOW_DETAILS">
        <source>Details &gt;&gt;</source>
        <extracomment>button that shows the message list</extracomment>
        <translation>Details &gt;&gt;</translation>
    </message>
    <message id="MSG_SH_PROCCESS_HIDE_DETAILS">
        <source>&lt;&lt; Details</source>
        <extracomment>button that hides the message list</extracomment>
        <translation>&lt;&lt; Details</translation>
    </message>
    <message id="MSG_SH_PROCESSING_ERROR">
        <source>Error: %1</source>
        <extracomment>%1: text of a log entry</extracomment>
        <translation>Error: %1</translation>
    </message>
    <message id="MSG_SH_PROCESSING_WARNING">
        <source>Warning: %1</source>
        <extracomment>%1: text of a log entry</extracomment>
        <translation>Warning: %1</translation>
    </message>
    <message id="MSG_SH_BTN_CLOSE">
        <source>Close</source>
        <extracomment>the Cancel button once the run has finished</extracomment>
        <translation>Close</translation>
    </message>
    <message id="MSG_SH_COMPLETE">
        <source>The operation is complete.</source>
        <translation>The operation is complete.</translation>
    </message>
    <message id="MSG_SH_OPERATION_CANCELED">
        <source>The operation was canceled.</source>
        <translation>The operation was canceled.</translation>
    </message>
    <message id="MSG_SH_TEXT_NOT_FOUND">
        <source>The text was not found.</source>
        <translation>The text was not found.</translation>
    </message>
    <message id="MSG_SH_EXPORT_LOG_DIALOG_CAPTION">
        <source>Save Messages As</source>
        <extracomment>caption of the save dialog</extracomment>
        <translation>Save Messages As</translation>
    </message>
    <message id="MSG_SH_EXPORT_LOG_DEFAULT_FILE_NAME">
        <source>Messages</source>
        <extracomment>proposed file name, without extension</extracomment>
        <translation>Messages</translation>
    </message>
    <message id="MSG_SH_EXPORT_TXT">
        <source>Text files (*.txt)</source>
        <extracomment>file type filter</extracomment>
        <translation>Text files (*.txt)</translation>
    </message>
    <message id="MSG_SH_NOT_ALL_REQUIRED_PAGES_PROCESSED">
        <source>Not all of the pages were processed.</source>
        <translation>Not all of the pages were processed.</translation>
    </message>
    <message id="MSG_PM_FIND_PATTERN_IS_EMPTY">
        <source>Please enter the text to find.</source>
        <translation>Please enter the text to find.</translation>
    </message>
    <message id="MSG_SH_BATCH_FIND_NOT_FOUND">
        <source>No document matching the search was found.</source>
        <translation>No document matching the search was found.</translation>
    </message>
    <message id="MSG_SH_BATCH_FIND_PROCESS">
        <source>Searching documents: %1 searched, %2 remaining.</source>
        <extracomment>%1: documents searched, %2: documents still to search</extracomment>
        <translation>Searching documents: %1 searched, %2 remaining.</translation>
    </message>
    <message id="MSG_SH_SYMBOLS_GROUP">
        <source>Select Characters</source>
        <extracomment>caption of the character picker</extracomment>
        <translation>Select Characters</translation>
    </message>
    <message id="MSG_SH_LEFT_ALIGNMENT">
        <source>Left</source>
        <extracomment>column alignment</extracomment>
        <translation>Left</translation>
    </message>
    <message id="MSG_SH_RIGHT_ALIGNMENT">
        <source>Right</source>
        <extracomment>column alignment</extracomment>
        <translation>Right</translation>
    </message>
    <message id="MSG_SH_CENTER_ALIGNMENT">
        <source>Center</source>
        <extracomment>column alignment</extracomment>
        <translation>Center</translation>
    </message>
    <message id="MSG_SH_DEFAULT_ALIGNMENT">
        <source>Default</source>
        <extracomment>column alignment</extracomment>
        <translation>Default</translation>
    </message>
    <message id="MSG_SH_COLUMN_NAME_ALREADY_EXISTS">
        <source>A column with this title already exists. Please enter another title.</source>
        <translation>A column with this title already exists. Please enter another title.</translation>
    </message>
    <message id="MSG_SH_EXPORT_FILE_EXISTS">
        <source>The file "%1" already exists. What do you want to do?</source>
        <extracomment>%1: file name</extracomment>
        <translation>The file "%1" already exists. What do you want to do?</translation>
    </message>
    <message id="MSG_SH_SETTINGS_SHEET_TITLE_SUFFIX">
        <source>Properties</source>
        <extracomment>follows the name of the object shown in the settings sheet</extracomment>
        <translation>Properties</translation>
    </message>
    <message id="MSG_SH_BATCH_ALREADY_EXIST">
        <source>Another batch of the project already has this name.</source>
        <translation>Another batch of the project already has this name.</translation>
    </message>
    <message id="MSG_SH_INVALID_BATCH_NAME">
        <source>A batch name must not be empty and must not contain any of these characters: \ | / ? " ' [ ] : ; *</source>
        <translation>A batch name must not be empty and must not contain any of these characters: \ | / ? " ' [ ] : ; *</translation>
    </message>
    <message id="MSG_SH_BATCH_UPDATE">
        <source>Updating batches...</source>
        <translation>Updating batches...</translation>
    </message>
    <message id="MSG_SH_PROPERTY_BATCH_CONTAINS">
        <source>%1 in %2</source>
        <extracomment>%1: the pages (MSG_SH_ONE_PAGE or MSG_SH_PAGE_COUNT), %2: the documents (MSG_SH_ONE_DOCUMENT or MSG_SH_DOCUMENT_COUNT)</extracomment>
        <translation>%1 in %2</translation>
    </message>
    <message id="MSG_SH_ONE_PAGE">
        <source>1 page</source>
        <translation>1 page</translation>
    </message>
    <message id="MSG_SH_PAGE_COUNT">
        <source>%1 pages</source>
        <extracomment>%1: number of pages (not 1)</extracomment>
        <translation>%1 pages</translation>
    </message>
    <message id="MSG_SH_ONE_DOCUMENT">
        <source>1 document</source>
        <translation>1 document</translation>
    </message>
    <message id="MSG_SH_DOCUMENT_COUNT">
        <source>%1 documents</source>
        <extracomment>%1: number of documents (not 1)</extracomment>
        <translation>%1 documents</translation>
    </message>
    <message id="MSG_SH_RADIO_UNCHECKED">
        <source>Please choose one of the options.</source>
        <translation>Please choose one of the options.</translation>
    </message>
    <message id="MSG_SH_INCORRECT_LENGTH_TEXT">
        <source>The text's length must be from %1 to %2.</source>
        <extracomment>%1: shortest length, %2: longest length</extracomment>
        <translation>The text's length must be from %1 to %2.</translation>
    </message>
    <message id="MSG_SH_INCORRECT_LENGTH_TEXT_MAX">
        <source>The text's length must be %1 at most.</source>
        <extracomment>%1: longest length</extracomment>
        <translation>The text's length must be %1 at most.</translation>
    </message>
    <message id="MSG_SH_INCORRECT_LENGTH_TEXT_MIN">
        <source>The text's length must be at least %1.</source>
        <extracomment>%1: shortest length</extracomment>
        <translation>The text's length must be at least %1.</translation>
    </message>
    <message id="MSG_SH_YES">
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message id="MSG_SH_NO">
        <source>No</source>
        <translation>No</translation>
    </message>
    <message id="MSG_SH_PROPERTY_RECOGNIZED_CHARACTERS">
        <source>%1</source>
        <extracomment>%1: number of characters recognition read</extracomment>
        <translation>%1</translation>
    </message>
    <message id="MSG_SH_PROPERTY_UNCERTAIN_CHARACTERS">
        <source>%1 (%2%)</source>
        <extracomment>%1: number of uncertain characters, %2: their share of the recognized characters in percent</extracomment>
        <translation>%1 (%2%)</translation>
    </message>
    <message id="MSG_SH_SEND_DOCS_TO_STAGE_CAPTION">
        <source>Send to Stage</source>
        <extracomment>caption of the dialog that sends batches or their documents to a processing stage</extracomment>
        <translation>Send to Stage</translation>
    </message>
    <message id="MSG_SH_CREATE_TASK_STAGE_LABEL">
        <source>Stage:</source>
        <extracomment>label of the processing stage choice</extracomment>
        <translation>Stage:</translation>
    </message>
    <message id="MSG_SH_CREATE_TASK_SEND_TO_QUEUE">
        <source>Create a task in the queue</source>
        <extracomment>option: the documents go as a new task (else they go to the stage without one)</extracomment>
        <translation>Create a task in the queue</translation>
    </message>
    <message id="MSG_SH_CREATE_TASK_PRIORITY_LABEL">
        <source>Priority:</source>
        <extracomment>label of the new task's priority</extracomment>
        <translation>Priority:</translation>
    </message>
    <message id="MSG_SH_CREATE_TASK_QUEUE_LABEL">
        <source>Queue:</source>
        <extracomment>label of the queue the new task waits in</extracomment>
        <translation>Queue:</translation>
    </message>
    <message id="MSG_SH_CREATE_TASK_USER_LABEL">
        <source>User:</source>
        <extracomment>label of the user the new task waits for</extracomment>
        <translation>User:</translation>
    </message>
    <message id="MSG_SH_ANY_USER">
        <source>(any user)</source>
        <extracomment>choice of no particular user for a new task</extracomment>
        <translation>(any user)</translation>
    </message>
    <message id="MSG_SH_CREATE_TASK_COMMENT_LABEL">
        <source>Comment:</source>
        <extracomment>label of the new task's comment</extracomment>
        <translation>Comment:</translation>
    </message>
    <message id="MSG_SH_CREATE_TASK_NONE">
        <source>(none)</source>
        <extracomment>choice of no priority or no queue</extracomment>
        <translation>(none)</translation>
    </message>
    <message id="MSG_SH_BATCH_TYPE_COLUMN">
        <source>Batch Type</source>
        <extracomment>column of the registration-parameter picker</extracomment>
        <translation>Batch Type</translation>
    </message>
    <message id="MSG_SH_REGISTRATION_PARAMETER_COLUMN">
        <source>Registration Parameter</source>
        <extracomment>column of the registration-parameter picker</extracomment>
        <translation>Registration Parameter</translation>
    </message>
    <message id="MSG_SH_DOCUMENT_DEFINITION">
        <source>Document Definition</source>
        <extracomment>column of the field picker</extracomment>
        <translation>Document Definition</translation>
    </message>
    <message id="MSG_SH_INDEX_FIELD">
        <source>Field</source>
        <extracomment>column of the field picker</extracomment>
        <translation>Field</translation>
    </message>
    <message id="MSG_SH_FIELD_SHORT_NAME">
        <source>Field</source>
        <extracomment>column of the ticked-fields picker</extracomment>
        <translation>Field</translation>
    </message>
    <message id="MSG_SH_FIELD_FULL_NAME">
        <source>Full Name</source>
        <extracomment>column of the ticked-fields picker: definition\field path</extracomment>
        <translation>Full Name</translation>
    </message>
    <message id="ERR_SH_MORE_THAN_ONE_FIELD_SELECTED_FOR_TEMPLATE">
        <source>Only one field of the document definition &quot;%1&quot; can be chosen, but both &quot;%2&quot; and &quot;%3&quot; are ticked.</source>
        <extracomment>%1: definition name; %2, %3: the two fields</extracomment>
        <translation>Only one field of the document definition &quot;%1&quot; can be chosen, but both &quot;%2&quot; and &quot;%3&quot; are ticked.</translation>
    </message>
    <message id="MSG_SH_INVALID_RANGE">
        <source>The upper bound must be greater than the lower bound.</source>
        <extracomment>repeat count dialog</extracomment>
        <translation>The upper bound must be greater than the lower bound.</translation>
    </message>
    <message id="MSG_SH_RESET_LETTER_CONFIMATION">
        <source>Clear every chosen character?</source>
        <extracomment>character picker, Reset button</extracomment>
        <translation>Clear every chosen character?</translation>
    </message>
    <message id="MSG_SH_SYMBOLS_COUNT">
        <source>%1 chosen</source>
        <extracomment>character picker: %1 the number of chosen characters</extracomment>
        <translation>%1 chosen</translation>
    </message>
    <message id="MSG_SH_REGIONS_CAPTION">
        <source>Regions</source>
        <extracomment>caption of the dialog that chooses locales</extracomment>
        <translation>Regions</translation>
    </message>
    <message id="MSG_SH_REGIONS_OFFERED">
        <source>&amp;Regions:</source>
        <extracomment>label of the list of locales that can be chosen</extracomment>
        <translation>&amp;Regions:</translation>
    </message>
    <message id="MSG_SH_REGIONS_CHOSEN">
        <source>&amp;Chosen regions:</source>
        <extracomment>label of the list of chosen locales</extracomment>
        <translation>&amp;Chosen regions:</translation>
    </message>
    <message id="MSG_SH_REGIONS_ADD">
        <source>&amp;Add &gt;</source>
        <translation>&amp;Add &gt;</translation>
    </message>
    <message id="MSG_SH_REGIONS_REMOVE">
        <source>&lt; R&amp;emove</source>
        <translation>&lt; R&amp;emove</translation>
    </message>
    <message id="MSG_SH_REGIONS_FULL_LIST">
        <source>&amp;Show regions without an installed dictionary</source>
        <extracomment>check box: the full list of locales instead of those with a spelling dictionary</extracomment>
        <translation>&amp;Show regions without an installed dictionary</translation>
    </message>
    <message id="MSG_SH_LANGUAGE_NEUTRAL">
        <source>Neutral</source>
        <extracomment>text of an empty set of locales</extracomment>
        <translation>Neutral</translation>
    </message>
    <message id="MSG_SH_OPTIONS">
        <source>Options</source>
        <extracomment>caption of the program's options</extracomment>
        <translation>Options</translation>
    </message>
    <message id="MSG_SH_OPTIONS_PAGE_PROCESS_WINDOW">
        <source>Process Window</source>
        <translation>Process Window</translation>
    </message>
    <message id="MSG_SH_OPTIONS_PAGE_FORMAT">
        <source>Colors</source>
        <translation>Colors</translation>
    </message>
    <message id="MSG_SH_OPTIONS_PAGE_PROCESSING">
        <source>Document Processing</source>
        <translation>Document Processing</translation>
    </message>
    <message id="MSG_SH_OPTIONS_PAGE_DIALOGS">
        <source>Dialogs</source>
        <translation>Dialogs</translation>
    </message>
    <message id="MSG_SH_OPTIONS_LOG_ERRORS">
        <source>Log &amp;errors</source>
        <translation>Log &amp;errors</translation>
    </message>
    <message id="MSG_SH_OPTIONS_LOG_WARNINGS">
        <source>Log &amp;warnings</source>
        <translation>Log &amp;warnings</translation>
    </message>
    <message id="MSG_SH_OPTIONS_LOG_INFO">
        <source>Log &amp;information</source>
        <translation>Log &amp;information</translation>
    </message>
    <message id="MSG_SH_OPTIONS_LEAVE_ON_ERRORS">
        <source>Keep the window open after e&amp;rrors</source>
        <translation>Keep the window open after e&amp;rrors</translation>
    </message>
    <message id="MSG_SH_OPTIONS_LEAVE_ON_WARNINGS">
        <source>Keep the window open after w&amp;arnings</source>
        <translation>Keep the window open after w&amp;arnings</translation>
    </message>
    <message id="MSG_SH_OPTIONS_LEAVE_ON_INFO">
        <source>Keep the window open after i&amp;nformation</source>
        <translation>Keep the window open after i&amp;nformation</translation>
    </message>
    <message id="MSG_SH_OPTIONS_RECOGNIZE_AFTER_ADDING">
        <source>&amp;Recognize documents after adding them</source>
        <translation>&amp;Recognize documents after adding them</translation>
    </message>
    <message id="MSG_SH_OPTIONS_RECOGNIZE_IN_BACKGROUND">
        <source>Run recognition in the &amp;background</source>
        <translation>Run recognition in the &amp;background</translation>
    </message>
    <message id="MSG_SH_OPTIONS_SKIP_ERRONEOUS_EXPORT">
        <source>&amp;Skip documents with errors when exporting</source>
        <translation>&amp;Skip documents with errors when exporting</translation>
    </message>
    <message id="MSG_SH_OPTIONS_DISABLE_SCRIPT_DEBUGGING">
        <source>&amp;Disable script debugging</source>
        <translation>&amp;Disable script debugging</translation>
    </message>
    <message id="MSG_SH_OPTIONS_SHOW_STARTUP">
        <source>Show the &amp;start dialog</source>
        <translation>Show the &amp;start dialog</translation>
    </message>
    <message id="MSG_SH_OPTIONS_SHOW_UNPUBLISH">
        <source>Ask about &amp;unpublished document definitions</source>
        <translation>Ask about &amp;unpublished document definitions</translation>
    </message>
    <message id="MSG_SH_OPTIONS_SHOW_ERRONEOUS_EXPORT">
        <source>Ask before exporting documents with &amp;errors</source>
        <translation>Ask before exporting documents with &amp;errors</translation>
    </message>
    <message id="MSG_SH_OPTIONS_PROMPT_SAVE">
        <source>Ask to &amp;save changes</source>
        <translation>Ask to &amp;save changes</translation>
    </message>
    <message id="MSG_SH_OPTIONS_AUTO_TASK_CONFIRMATION">
        <source>Ask before &amp;receiving tasks automatically</source>
        <translation>Ask before &amp;receiving tasks automatically</translation>
    </message>
    <message id="MSG_SH_COLOR_TEXT_BLOCK_COLOR">
        <source>Text block</source>
        <translation>Text block</translation>
    </message>
    <message id="MSG_SH_COLOR_IMAGE_BLOCK_COLOR">
        <source>Picture block</source>
        <translation>Picture block</translation>
    </message>
    <message id="MSG_SH_COLOR_GROUP_BLOCK_COLOR">
        <source>Group block</source>
        <translation>Group block</translation>
    </message>
    <message id="MSG_SH_COLOR_TABLE_BLOCK_COLOR">
        <source>Table block</source>
        <translation>Table block</translation>
    </message>
    <message id="MSG_SH_COLOR_STATIC_TEXTBLOCK_COLOR">
        <source>Static text block</source>
        <translation>Static text block</translation>
    </message>
    <message id="MSG_SH_COLOR_SEPARATOR_BLOCK_COLOR">
        <source>Separator block</source>
        <translation>Separator block</translation>
    </message>
    <message id="MSG_SH_COLOR_ANCHOR_BLOCK_COLOR">
        <source>Anchor block</source>
        <translation>Anchor block</translation>
    </message>
    <message id="MSG_SH_COLOR_BARCODE_BLOCK_COLOR">
        <source>Barcode block</source>
        <translation>Barcode block</translation>
    </message>
    <message id="MSG_SH_COLOR_SINGLE_CHECKMARK_BLOCK_COLOR">
        <source>Checkmark block</source>
        <translation>Checkmark block</translation>
    </message>
    <message id="MSG_SH_COLOR_CHECKMARK_GROUP_BLOCK_COLOR">
        <source>Checkmark group block</source>
        <translation>Checkmark group block</translation>
    </message>
    <message id="MSG_SH_COLOR_HIGHLIGHT_BLOCK_COLOR">
        <source>Highlighted block</source>
        <translation>Highlighted block</translation>
    </message>
    <message id="MSG_SH_COLOR_HIGHLIGHT_COLOR">
        <source>Highlight</source>
        <translation>Highlight</translation>
    </message>
    <message id="MSG_SH_COLOR_HIGHLIGHT_BORDER_COLOR">
        <source>Highlight border</source>
        <translation>Highlight border</translation>
    </message>
    <message id="MSG_SH_COLOR_ERROR_FIELD_MARK_COLOR">
        <source>Error mark of a field</source>
        <translation>Error mark of a field</translation>
    </message>
    <message id="MSG_SH_COLOR_WARNING_FIELD_MARK_COLOR">
        <source>Warning mark of a field</source>
        <translation>Warning mark of a field</translation>
    </message>
    <message id="MSG_SH_COLOR_UNCERTAIN_SYMBOL_COLOR">
        <source>Uncertain character</source>
        <translation>Uncertain character</translation>
    </message>
    <message id="MSG_SH_OPEN_PROJECT_DLG_TITLE">
        <source>Open Project</source>
        <extracomment>caption of the dialog that opens a project file</extracomment>
        <translation>Open Project</translation>
    </message>
    <message id="MSG_SH_PROJECT_FILE_TYPE">
        <source>Quorvant projects</source>
        <translation>Quorvant projects</translation>
    </message>
    <message id="MSG_SH_PROJECT_TYPE">
        <source>Project folders</source>
        <translation>Project folders</translation>
    </message>
    <message id="ERR_SH_NEW_PROJECT_BAD_NAME">
        <source>&quot;%1&quot; cannot be the name of a project.</source>
        <extracomment>%1 the name typed</extracomment>
        <translation>&quot;%1&quot; cannot be the name of a project.</translation>
    </message>
    <message id="ERR_SH_NEW_PROJECT_FOLDER_NOT_WRITABLE">
        <source>A project cannot be created in &quot;%1&quot;: the folder does not exist or cannot be written to.</source>
        <extracomment>%1 the folder</extracomment>
        <translation>A project cannot be created in &quot;%1&quot;: the folder does not exist or cannot be written to.</translation>
    </message>
    <message id="ERR_SH_NEW_PROJECT_FOLDER_NOT_EMPTY">
        <source>The folder &quot;%1&quot; already holds files. Choose a new or empty folder for the project.</source>
        <extracomment>%1 the folder</extracomment>
        <translation>The folder &quot;%1&quot; already holds files. Choose a new or empty folder for the project.</translation>
    </message>
    <message id="MSG_SH_DOCUMENT_PASSWORD_CAPTION">
        <source>Protected File</source>
        <translation>Protected File</translation>
    </message>
    <message id="MSG_SH_PROHIBITION_ON_COPYING">
        <source>The file &quot;%1&quot; is protected by a password. Type the password to add its pages:</source>
        <extracomment>%1 the file's name</extracomment>
        <translation>The file &quot;%1&quot; is protected by a password. Type the password to add its pages:</translation>
    </message>
    <message id="MSG_SH_DOCUMENT_PASSWORD_WRONG">
        <source>The password does not open &quot;%1&quot;. Type it again, or skip the file:</source>
        <extracomment>%1 the file's name</extracomment>
        <translation>The password does not open &quot;%1&quot;. Type it again, or skip the file:</translation>
    </message>
    <message id="MSG_SH_DOCUMENT_PASSWORD_SKIP">
        <source>&amp;Skip File</source>
        <translation>&amp;Skip File</translation>
    </message>
    <message id="MSG_SH_IMAGE_PREPROCESSING_CAPTION">
        <source>Image Preprocessing</source>
        <translation>Image Preprocessing</translation>
    </message>
    <message id="MSG_SH_IMAGE_PREPROCESSING_BUTTON">
        <source>&amp;Preprocessing…</source>
        <extracomment>button of the add-images dialog</extracomment>
        <translation>&amp;Preprocessing…</translation>
    </message>
    <message id="MSG_SH_ADD_TO_CURRENT_DOCUMENT">
        <source>Add to the &amp;current document</source>
        <translation>Add to the &amp;current document</translation>
    </message>
    <message id="MSG_SH_ADD_AS_NEW_DOCUMENTS">
        <source>Make &amp;new documents</source>
        <translation>Make &amp;new documents</translation>
    </message>
    <message id="MSG_SH_IMPORT_SEPARATION_GROUP">
        <source>Documents</source>
        <translation>Documents</translation>
    </message>
    <message id="MSG_SH_IMPORT_DOCUMENT_PER_FILE">
        <source>A document for each &amp;file</source>
        <translation>A document for each &amp;file</translation>
    </message>
    <message id="MSG_SH_IMPORT_DOCUMENT_PER_PAGE">
        <source>A document for each &amp;page</source>
        <translation>A document for each &amp;page</translation>
    </message>
    <message id="MSG_SH_IMPORT_SEPARATOR_PAGES">
        <source>Documents separated by &amp;separator pages:</source>
        <translation>Documents separated by &amp;separator pages:</translation>
    </message>
    <message id="MSG_SH_IMPORT_PAGE_SEPARATOR_EMPTY_PAGE">
        <source>Empty page</source>
        <translation>Empty page</translation>
    </message>
    <message id="MSG_SH_IMPORT_PAGE_SEPARATOR_BARCODE">
        <source>Barcode page</source>
        <translation>Barcode page</translation>
    </message>
    <message id="MSG_SH_IMPORT_KEEP_SEPARATOR_PAGES">
        <source>&amp;Keep the separator pages</source>
        <translation>&amp;Keep the separator pages</translation>
    </message>
    <message id="MSG_SH_IMPORT_ROTATE_PAGES">
        <source>&amp;Turn the pages:</source>
        <translation>&amp;Turn the pages:</translation>
    </message>
    <message id="MSG_SH_IMPORT_WIZ_PREPROCESSING_ROTATE_CLOCKWISE">
        <source>90° clockwise</source>
        <translation>90° clockwise</translation>
    </message>
    <message id="MSG_SH_IMPORT_WIZ_PREPROCESSING_ROTATE_COUNTER_CLOCKWISE">
        <source>90° counter-clockwise</source>
        <translation>90° counter-clockwise</translation>
    </message>
    <message id="MSG_SH_IMPORT_WIZ_PREPROCESSING_ROTATE_UPSIDEDOWN">
        <source>Upside down</source>
        <translation>Upside down</translation>
    </message>
    <message id="MSG_SH_IMPORT_DOCUMENT_TEMPLATE_CAPTION">
        <source>Import Document Definition</source>
        <translation>Import Document Definition</translation>
    </message>
    <message id="MSG_SH_IMPORT_DOCUMENT_TEMPLATE_XFD_FILTER">
        <source>Form definitions</source>
        <translation>Form definitions</translation>
    </message>
    <message id="MSG_SH_IMPORT_DOCUMENT_TEMPLATE_QV_FILTER">
        <source>Document definitions</source>
        <translation>Document definitions</translation>
    </message>
    <message id="MSG_SH_IMPORT_DOCUMENT_TEMPLATE_BATCH_FILTER">
        <source>Batch files</source>
        <translation>Batch files</translation>
    </message>
    <message id="MSG_SH_IMPORT_DOCUMENT_TEMPLATE_FILTER">
        <source>Project files</source>
        <translation>Project files</translation>
    </message>
    <message id="MSG_SH_DEFINITIONS_IMPORTED">
        <source>%1 document definition(s) imported from &quot;%2&quot;.</source>
        <extracomment>%1: number, %2: file</extracomment>
        <translation>%1 document definition(s) imported from &quot;%2&quot;.</translation>
    </message>
    <message id="MSG_SH_IMPORT_DEFINITION_NAMES_TAKEN">
        <source>The project already has document definitions of the names that &quot;%1&quot; holds: %2.

Replace them with the file&apos;s? Yes replaces them (their documents stay bound to them). No keeps both: the file&apos;s get names of their own. Cancel imports nothing.</source>
        <extracomment>%1: the definition file, %2: the names, quoted and separated by commas</extracomment>
        <translation>The project already has document definitions of the names that &quot;%1&quot; holds: %2.

Replace them with the file&apos;s? Yes replaces them (their documents stay bound to them). No keeps both: the file&apos;s get names of their own. Cancel imports nothing.</translation>
    </message>
    <message id="MSG_SH_COL_VALUE">
        <source>Value</source>
        <extracomment>column heading of the registration parameters grid</extracomment>
        <translation>Value</translation>
    </message>
    <message id="MSG_SH_EMPTY_REQUIRED_REGPARAM">
        <source>A required registration parameter has no value. Do you want to keep it empty?</source>
        <translation>A required registration parameter has no value. Do you want to keep it empty?</translation>
    </message>
    <message id="MSG_SH_DELETE_REQUIRED_REG_PARAM">
        <source>The selection holds a required registration parameter. Do you want to delete it?</source>
        <translation>The selection holds a required registration parameter. Do you want to delete it?</translation>
    </message>
    <message id="MSG_SH_REG_PARAM_ALREADY_EXISTS">
        <source>The list already holds a parameter of this name.</source>
        <translation>The list already holds a parameter of this name.</translation>
    </message>
    <message id="MSG_SH_FULL_DOC_TEMPLATE_NAME">
        <source>%1 (version %2)</source>
        <extracomment>%1: name of the document definition, %2: its version</extracomment>
        <translation>%1 (version %2)</translation>
    </message>
    <message id="MSG_SH_NO_DOCUMENT_TEMPLATE">
        <source>(no document definition)</source>
        <translation>(no document definition)</translation>
    </message>
    <message id="MSG_SH_PROPERTY_DOCUMENT_PAGES">
        <source>%1</source>
        <extracomment>%1: number of pages</extracomment>
        <translation>%1</translation>
    </message>
    <message id="MSG_SH_PROCESSING_STAMP">
        <source>%1, %2 (%3)</source>
        <extracomment>%1: date and time, %2: user, %3: station</extracomment>
        <translation>%1, %2 (%3)</translation>
    </message>
    <message id="MSG_SH_VALUE_BLACK_WHITE">
        <source>Black and white</source>
        <translation>Black and white</translation>
    </message>
    <message id="MSG_SH_VALUE_GRAYSCALE">
        <source>Grayscale</source>
        <translation>Grayscale</translation>
    </message>
    <message id="MSG_SH_VALUE_COLOR">
        <source>Color</source>
        <translation>Color</translation>
    </message>
    <message id="MSG_SH_VALUE_RESOLUTION">
        <source>%1 x %2 dpi</source>
        <extracomment>%1: horizontal resolution, %2: vertical resolution</extracomment>
        <translation>%1 x %2 dpi</translation>
    </message>
    <message id="MSG_SH_VALUE_UNKNOWN_RESOLUTION">
        <source>unknown</source>
        <translation>unknown</translation>
    </message>
    <message id="MSG_SH_VALUE_DIMENSION">
        <source>%1 x %2 pixels</source>
        <extracomment>%1: width, %2: height</extracomment>
        <translation>%1 x %2 pixels</translation>
    </message>
    <message id="MSG_SH_VALUE_PRINTED_SIZE">
        <source>%1 x %2 inches</source>
        <extracomment>%1: width, %2: height</extracomment>
        <translation>%1 x %2 inches</translation>
    </message>
    <message id="MSG_SH_VALUE_UNKNOWN">
        <source>unknown</source>
        <translation>unknown</translation>
    </message>
    <message id="MSG_SH_CANT_READ_PAGE_IMAGE">
        <source>The page image cannot be read: %1</source>
        <extracomment>%1: the reason</extracomment>
        <translation>The page image cannot be read: %1</translation>
    </message>
    <message id="MSG_SH_EXPORT_IMAGE_FORMAT_PDFA">
        <source>PDF/A (archival PDF)</source>
        <extracomment>file type of the save-image dialog</extracomment>
        <translation>PDF/A (archival PDF)</translation>
    </message>
    <message id="MSG_SH_SAVE_IMAGE_CAPTION">
        <source>Save Image As</source>
        <translation>Save Image As</translation>
    </message>
    <message id="MSG_SH_PAGE_IMAGE_SOURCE_FILE_TYPE">
        <source>File</source>
        <translation>File</translation>
    </message>
    <message id="MSG_SH_PAGE_IMAGE_SOURCE_SCANNER_TYPE">
        <source>Scanner</source>
        <translation>Scanner</translation>
    </message>
    <message id="MSG_SH_PAGE_IMAGE_SOURCE_CUSTOM_TYPE">
        <source>Other source</source>
        <translation>Other source</translation>
    </message>
    <message id="MSG_SH_PAGE_IMAGE_SOURCE_UNKNOWN_TYPE">
        <source>Unknown source</source>
        <translation>Unknown source</translation>
    </message>
    <message id="MSG_SH_IMAGE_SAVING">
        <source>Saving images...</source>
        <extracomment>progress caption</extracomment>
        <translation>Saving images...</translation>
    </message>
    <message id="MSG_SH_BATCH_PAGE_WARNING">
        <source>Page "%1" of document "%2": %3</source>
        <extracomment>%1: page, %2: document, %3: the page's warning</extracomment>
        <translation>Page "%1" of document "%2": %3</translation>
    </message>
    <message id="MSG_SH_STORED_IMAGE_QUALITY_BEST">
        <source>Best</source>
        <translation>Best</translation>
    </message>
    <message id="MSG_SH_STORED_IMAGE_QUALITY_HIGH">
        <source>High</source>
        <translation>High</translation>
    </message>
    <message id="MSG_SH_STORED_IMAGE_QUALITY_NORMAL">
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message id="MSG_SH_STORED_IMAGE_QUALITY_LOW">
        <source>Low</source>
        <translation>Low</translation>
    </message>
    <message id="MSG_SH_STORED_IMAGE_QUALITY_LOWEST">
        <source>Lowest</source>
        <translation>Lowest</translation>
    </message>
    <message id="MSG_SH_INVALID_PROJECT_NAME">
        <source>A project name cannot be empty or contain any of the characters \ | / ? " [ ] : ; *</source>
        <translation>A project name cannot be empty or contain any of the characters \ | / ? " [ ] : ; *</translation>
    </message>
    <message id="MSG_SH_CHOOSE_TEST_BATCH_CAPTION">
        <source>Test Batch</source>
        <extracomment>caption of the test batch chooser</extracomment>
        <translation>Test Batch</translation>
    </message>
    <message id="MSG_SH_CHOOSE_TEST_BATCH_PROMPT">
        <source>Choose the test batch to try the document definition on:</source>
        <extracomment>text above the list of test batches</extracomment>
        <translation>Choose the test batch to try the document definition on:</translation>
    </message>
    <message id="MSG_SH_TEST_BATCH_DELETED">
        <source>The test batch &quot;%1&quot; no longer exists.</source>
        <extracomment>%1 the name of the test batch that was chosen</extracomment>
        <translation>The test batch &quot;%1&quot; no longer exists.</translation>
    </message>
    <message id="MSG_SH_IMPORT_SEPARATOR_SETTINGS">
        <source>Settings...</source>
        <extracomment>button that opens the settings of the chosen separator page kind</extracomment>
        <translation>Settings...</translation>
    </message>
    <message id="MSG_SH_IMPORT_PREPROCESSING_GROUP">
        <source>Preprocessing</source>
        <extracomment>group of the image preprocessing options</extracomment>
        <translation>Preprocessing</translation>
    </message>
    <message id="MSG_SH_IMPORT_PREPROCESSING_FLAG_A">
        <source>Straighten skewed pages</source>
        <extracomment>image loading option</extracomment>
        <translation>Straighten skewed pages</translation>
    </message>
    <message id="MSG_SH_IMPORT_PREPROCESSING_FLAG_B">
        <source>Turn pages to the direction of their text</source>
        <extracomment>image loading option</extracomment>
        <translation>Turn pages to the direction of their text</translation>
    </message>
    <message id="MSG_SH_IMPORT_PREPROCESSING_FLAG_C">
        <source>Keep color images in color</source>
        <extracomment>image loading option</extracomment>
        <translation>Keep color images in color</translation>
    </message>
    <message id="MSG_SH_IMPORT_PREPROCESSING_FLAG_D">
        <source>Remove speckles</source>
        <extracomment>image loading option</extracomment>
        <translation>Remove speckles</translation>
    </message>
    <message id="MSG_SH_IMPORT_PREPROCESSING_FLAG_E">
        <source>Keep the resolution of the images</source>
        <extracomment>image loading option</extracomment>
        <translation>Keep the resolution of the images</translation>
    </message>
    <message id="MSG_SH_SEPARATOR_BARCODE_CAPTION">
        <source>Separator Barcode</source>
        <extracomment>caption of the separator barcode dialog</extracomment>
        <translation>Separator Barcode</translation>
    </message>
    <message id="MSG_SH_SEPARATOR_BARCODE_TYPE">
        <source>Barcode &amp;type:</source>
        <extracomment>check box before the list of barcode kinds</extracomment>
        <translation>Barcode &amp;type:</translation>
    </message>
    <message id="MSG_SH_SEPARATOR_BARCODE_TEXT">
        <source>Barcode te&amp;xt:</source>
        <extracomment>check box before the barcode text</extracomment>
        <translation>Barcode te&amp;xt:</translation>
    </message>
    <message id="MSG_SH_CODABAR">
        <source>Codabar</source>
        <extracomment>barcode kind</extracomment>
        <translation>Codabar</translation>
    </message>
    <message id="MSG_SH_CODE39">
        <source>Code 39</source>
        <extracomment>barcode kind</extracomment>
        <translation>Code 39</translation>
    </message>
    <message id="MSG_SH_CODE39_WITHOUT_ASTERISK">
        <source>Code 39 without asterisks</source>
        <extracomment>barcode kind</extracomment>
        <translation>Code 39 without asterisks</translation>
    </message>
    <message id="MSG_SH_CHECK_CODE39">
        <source>Code 39 with check digit</source>
        <extracomment>barcode kind</extracomment>
        <translation>Code 39 with check digit</translation>
    </message>
    <message id="MSG_SH_CODE93">
        <source>Code 93</source>
        <extracomment>barcode kind</extracomment>
        <translation>Code 93</translation>
    </message>
    <message id="MSG_SH_CODE128">
        <source>Code 128</source>
        <extracomment>barcode kind</extracomment>
        <translation>Code 128</translation>
    </message>
    <message id="MSG_SH_EAN8">
        <source>EAN-8</source>
        <extracomment>barcode kind</extracomment>
        <translation>EAN-8</translation>
    </message>
    <message id="MSG_SH_EAN13">
        <source>EAN-13</source>
        <extracomment>barcode kind</extracomment>
        <translation>EAN-13</translation>
    </message>
    <message id="MSG_SH_IATA25">
        <source>IATA 2 of 5</source>
        <extracomment>barcode kind</extracomment>
        <translation>IATA 2 of 5</translation>
    </message>
    <message id="MSG_SH_INTERLEAVED25">
        <source>Interleaved 2 of 5</source>
        <extracomment>barcode kind</extracomment>
        <translation>Interleaved 2 of 5</translation>
    </message>
    <message id="MSG_SH_CHECK_INTERLEAVED25">
        <source>Interleaved 2 of 5 with check digit</source>
        <extracomment>barcode kind</extracomment>
        <translation>Interleaved 2 of 5 with check digit</translation>
    </message>
    <message id="MSG_SH_PDF417">
        <source>PDF417</source>
        <extracomment>barcode kind</extracomment>
        <translation>PDF417</translation>
    </message>
    <message id="MSG_SH_UCC128">
        <source>UCC-128</source>
        <extracomment>barcode kind</extracomment>
        <translation>UCC-128</translation>
    </message>
    <message id="MSG_SH_UPCA">
        <source>UPC-A</source>
        <extracomment>barcode kind</extracomment>
        <translation>UPC-A</translation>
    </message>
    <message id="MSG_SH_UPCE">
        <source>UPC-E</source>
        <extracomment>barcode kind</extracomment>
        <translation>UPC-E</translation>
    </message>
    <message id="MSG_SH_INDUSTRIAL25">
        <source>Industrial 2 of 5</source>
        <extracomment>barcode kind</extracomment>
        <translation>Industrial 2 of 5</translation>
    </message>
    <message id="MSG_SH_MATRIX25">
        <source>Matrix 2 of 5</source>
        <extracomment>barcode kind</extracomment>
        <translation>Matrix 2 of 5</translation>
    </message>
    <message id="MSG_SH_POSTNET">
        <source>POSTNET</source>
        <extracomment>barcode kind</extracomment>
        <translation>POSTNET</translation>
    </message>
    <message id="MSG_SH_PATCH">
        <source>Patch code</source>
        <extracomment>barcode kind</extracomment>
        <translation>Patch code</translation>
    </message>
    <message id="MSG_SH_PARAM_SHOULD_BE_REQUIRED">
        <source>The batch type names "%1" as a required parameter: choose it among the batch type's parameters.</source>
        <extracomment>%1: the parameter name typed</extracomment>
        <translation>The batch type names "%1" as a required parameter: choose it among the batch type's parameters.</translation>
    </message>
    <message id="MSG_SH_TESTBATCH_TITLE">
        <source>Name</source>
        <extracomment>column of the test batch list</extracomment>
        <translation>Name</translation>
    </message>
    <message id="MSG_SH_TESTBATCH_DESCRIPTION">
        <source>Description</source>
        <extracomment>column of the test batch list</extracomment>
        <translation>Description</translation>
    </message>
</context>
</TS>
