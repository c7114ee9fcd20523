<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MNU_LOG_POPUP">
        <source>Messages</source>
        <extracomment>context menu of a message list</extracomment>
        <translation>Messages</translation>
    </message>
    <message id="MNU_EDIT_COPY">
        <source>&amp;Copy	Ctrl+C</source>
        <extracomment>menu command</extracomment>
        <translation>&amp;Copy	Ctrl+C</translation>
    </message>
    <message id="MNU_EDIT_SELECT_ALL">
        <source>Select &amp;All	Ctrl+A</source>
        <extracomment>menu command</extracomment>
        <translation>Select &amp;All	Ctrl+A</translation>
    </message>
    <message id="MNU_EDIT_FIND">
        <source>&amp;Find...	Ctrl+F</source>
        <extracomment>menu command</extracomment>
        <translation>&amp;Find...	Ctrl+F</translation>
    </message>
    <message id="MNU_EDIT_FIND_NEXT">
        <source>Find &amp;Next	F3</source>
        <extracomment>menu command</extracomment>
        <translation>Find &amp;Next	F3</translation>
    </message>
    <message id="MNU_LOG_EXPORT">
        <source>&amp;Export...</source>
        <extracomment>menu command</extracomment>
        <translation>&amp;Export...</translation>
    </message>
    <message id="MNU_COLUMNS_POPUP">
        <source>Columns</source>
        <extracomment>context menu of list column headings</extracomment>
        <translation>Columns</translation>
    </message>
    <message id="MNU_COLUMNS_CUSTOMIZE">
        <source>&amp;Customize Columns...</source>
        <extracomment>menu command</extracomment>
        <translation>&amp;Customize Columns...</translation>
    </message>
    <message id="MNU_COLUMNS_CLEAR_SORT">
        <source>&amp;Remove Sorting</source>
        <extracomment>menu command</extracomment>
        <translation>&amp;Remove Sorting</translation>
    </message>
    <message id="MNU_REGEXP_POPUP">
        <source>Insert</source>
        <extracomment>menu of the expressions button</extracomment>
        <translation>Insert</translation>
    </message>
    <message id="MNU_REGEXP_ANY_REPEAT">
        <source>Any number of repetitions (*)</source>
        <extracomment>menu command</extracomment>
        <translation>Any number of repetitions (*)</translation>
    </message>
    <message id="MNU_REGEXP_ALTERNATIVE">
        <source>Alternative (|)</source>
        <extracomment>menu command</extracomment>
        <translation>Alternative (|)</translation>
    </message>
    <message id="MNU_REGEXP_REPEAT_COUNT">
        <source>Number of repetitions...</source>
        <extracomment>menu command</extracomment>
        <translation>Number of repetitions...</translation>
    </message>
    <message id="MNU_REGEXP_ONE_OF">
        <source>One of the characters...</source>
        <extracomment>menu command</extracomment>
        <translation>One of the characters...</translation>
    </message>
    <message id="MNU_REGEXP_NONE_OF">
        <source>None of the characters...</source>
        <extracomment>menu command</extracomment>
        <translation>None of the characters...</translation>
    </message>
    <message id="MNU_REGEXP_LOWERCASE">
        <source>Lowercase letter</source>
        <extracomment>menu command</extracomment>
        <translation>Lowercase letter</translation>
    </message>
    <message id="MNU_REGEXP_UPPERCASE">
        <source>Uppercase letter</source>
        <extracomment>menu command</extracomment>
        <translation>Uppercase letter</translation>
    </message>
    <message id="MNU_REGEXP_DIGIT">
        <source>Digit</source>
        <extracomment>menu command</extracomment>
        <translation>Digit</translation>
    </message>
    <message id="MNU_REGEXP_SPACE">
        <source>Space character</source>
        <extracomment>menu command</extracomment>
        <translation>Space character</translation>
    </message>
    <message id="MNU_REGEXP_LETTER_OR_DIGIT">
        <source>Letter or digit</source>
        <extracomment>menu command</extracomment>
        <translation>Letter or digit</translation>
    </message>
    <message id="MNU_SH_PROJECT_POPUP">
        <source>&amp;Project</source>
        <extracomment>menu popup</extracomment>
        <translation>&amp;Project</translation>
    </message>
    <message id="MNU_SH_VIEW_POPUP">
        <source>&amp;View</source>
        <extracomment>menu popup</extracomment>
        <translation>&amp;View</translation>
    </message>
    <message id="MNU_SH_TOOLBARS_POPUP">
        <source>&amp;Tool Bars</source>
        <extracomment>menu popup</extracomment>
        <translation>&amp;Tool Bars</translation>
    </message>
    <message id="MNU_SH_TOOLS_POPUP">
        <source>T&amp;ools</source>
        <extracomment>menu popup</extracomment>
        <translation>T&amp;ools</translation>
    </message>
    <message id="MNU_SH_HELP_POPUP">
        <source>&amp;Help</source>
        <extracomment>menu popup</extracomment>
        <translation>&amp;Help</translation>
    </message>
    <message id="MNU_SH_TASKS_POPUP">
        <source>T&amp;asks</source>
        <extracomment>menu popup</extracomment>
        <translation>T&amp;asks</translation>
    </message>
    <message id="MNU_SH_AUTO_TASK_RECEIVE">
        <source>Receive Tasks &amp;Automatically</source>
        <extracomment>main menu item</extracomment>
        <translation>Receive Tasks &amp;Automatically</translation>
    </message>
    <message id="MNU_SH_EXIT">
        <source>E&amp;xit	Ctrl+Q</source>
        <extracomment>main menu item</extracomment>
        <translation>E&amp;xit	Ctrl+Q</translation>
    </message>
    <message id="MNU_SH_ABOUT">
        <source>&amp;About Quorvant</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;About Quorvant</translation>
    </message>
    <message id="MNU_SH_OPTIONS">
        <source>&amp;Options...</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Options...</translation>
    </message>
    <message id="MNU_SH_HELP_CONTENTS">
        <source>&amp;Contents	F1</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Contents	F1</translation>
    </message>
    <message id="MNU_SH_HELP_INDEX">
        <source>&amp;Index</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Index</translation>
    </message>
    <message id="MNU_SH_OPEN_PROJECT">
        <source>&amp;Open Project...	Ctrl+O</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Open Project...	Ctrl+O</translation>
    </message>
    <message id="MNU_SH_CLOSE_PROJECT">
        <source>&amp;Close Project</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Close Project</translation>
    </message>
    <message id="MNU_SH_STATUS_BAR">
        <source>Status &amp;Bar</source>
        <extracomment>main menu item</extracomment>
        <translation>Status &amp;Bar</translation>
    </message>
    <message id="MNU_SH_NEW_PROJECT">
        <source>&amp;New Project...	Ctrl+N</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;New Project...	Ctrl+N</translation>
    </message>
    <message id="MNU_SH_ADD_IMAGES">
        <source>Add &amp;Images...</source>
        <extracomment>main menu item</extracomment>
        <translation>Add &amp;Images...</translation>
    </message>
    <message id="MNU_SH_TUTORIAL">
        <source>&amp;Tutorial</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Tutorial</translation>
    </message>
    <message id="MNU_SH_PROJECT_EXPLORER">
        <source>Project &amp;Explorer</source>
        <extracomment>main menu item</extracomment>
        <translation>Project &amp;Explorer</translation>
    </message>
    <message id="MNU_SH_EXPORT">
        <source>E&amp;xport</source>
        <extracomment>main menu item</extracomment>
        <translation>E&amp;xport</translation>
    </message>
    <message id="MNU_SH_IMPORT_PROFILES">
        <source>Image &amp;Import Profiles...</source>
        <extracomment>main menu item</extracomment>
        <translation>Image &amp;Import Profiles...</translation>
    </message>
    <message id="MNU_SH_TOOLBAR_SCAN_READ">
        <source>Scan &amp;and Read</source>
        <extracomment>main menu item</extracomment>
        <translation>Scan &amp;and Read</translation>
    </message>
    <message id="MNU_SH_TOOLBAR_STANDARD">
        <source>&amp;Standard</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Standard</translation>
    </message>
    <message id="MNU_SH_WEB_SITE">
        <source>Quorvant on the &amp;Web</source>
        <extracomment>main menu item</extracomment>
        <translation>Quorvant on the &amp;Web</translation>
    </message>
    <message id="MNU_SH_SUPPORT">
        <source>&amp;Support</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Support</translation>
    </message>
    <message id="MNU_SH_BUY">
        <source>&amp;Buy</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Buy</translation>
    </message>
    <message id="MNU_SH_RECENT_PROJECTS">
        <source>No Recent Projects</source>
        <extracomment>main menu item</extracomment>
        <translation>No Recent Projects</translation>
    </message>
    <message id="MNU_SH_FULL_SCREEN">
        <source>&amp;Full Screen	F11</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Full Screen	F11</translation>
    </message>
    <message id="MNU_SH_PROJECT_PROPERTIES">
        <source>Project P&amp;roperties...</source>
        <extracomment>main menu item</extracomment>
        <translation>Project P&amp;roperties...</translation>
    </message>
    <message id="MNU_SH_TOOLBAR_NAVIGATION">
        <source>&amp;Navigation</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Navigation</translation>
    </message>
    <message id="MNU_SH_TOOLBAR_PROJECT_VIEW">
        <source>&amp;Project View</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Project View</translation>
    </message>
    <message id="MNU_SH_DOCUMENT_DEFINITIONS">
        <source>&amp;Document Definitions...</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Document Definitions...</translation>
    </message>
    <message id="MNU_SH_BATCHES">
        <source>&amp;Batches</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Batches</translation>
    </message>
    <message id="MNU_SH_TEST_BATCHES">
        <source>&amp;Test Batches</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Test Batches</translation>
    </message>
    <message id="MNU_SH_SET_PROJECT_PASSWORD">
        <source>Set Project &amp;Password...</source>
        <extracomment>main menu item</extracomment>
        <translation>Set Project &amp;Password...</translation>
    </message>
    <message id="MNU_SH_REMOVE_PROJECT_PASSWORD">
        <source>Re&amp;move Project Password</source>
        <extracomment>main menu item</extracomment>
        <translation>Re&amp;move Project Password</translation>
    </message>
    <message id="MNU_SH_OPEN_BATCH_NEW_INSTANCE">
        <source>Open Batch in New &amp;Window</source>
        <extracomment>main menu item</extracomment>
        <translation>Open Batch in New &amp;Window</translation>
    </message>
    <message id="MNU_SH_FEEDBACK">
        <source>Send &amp;Feedback</source>
        <extracomment>main menu item</extracomment>
        <translation>Send &amp;Feedback</translation>
    </message>
    <message id="MNU_SH_OPEN_SERVER_PROJECT">
        <source>Open Project on &amp;Server...</source>
        <extracomment>main menu item</extracomment>
        <translation>Open Project on &amp;Server...</translation>
    </message>
    <message id="MNU_SH_SAVE_PROJECT_COPY">
        <source>Save a &amp;Copy with Batch...</source>
        <extracomment>main menu item</extracomment>
        <translation>Save a &amp;Copy with Batch...</translation>
    </message>
    <message id="MNU_SH_UPLOAD_PROJECT">
        <source>&amp;Upload Project to Server...</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Upload Project to Server...</translation>
    </message>
    <message id="MNU_SH_BATCH_TYPES">
        <source>Batch T&amp;ypes...</source>
        <extracomment>main menu item</extracomment>
        <translation>Batch T&amp;ypes...</translation>
    </message>
    <message id="MNU_SH_RETURN_TASK">
        <source>&amp;Return Task</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Return Task</translation>
    </message>
    <message id="MNU_SH_GET_TASK">
        <source>&amp;Get Task</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Get Task</translation>
    </message>
    <message id="MNU_SH_CANCEL_TASK">
        <source>&amp;Cancel Task</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Cancel Task</translation>
    </message>
    <message id="MNU_SH_ADD_TO_EXCEPTION_TASK">
        <source>&amp;Add to Exception Task...</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Add to Exception Task...</translation>
    </message>
    <message id="MNU_SH_EXCEPTION_TASKS">
        <source>E&amp;xception Tasks...</source>
        <extracomment>main menu item</extracomment>
        <translation>E&amp;xception Tasks...</translation>
    </message>
    <message id="MNU_SH_SEND_TO_EXCEPTIONS">
        <source>Send to &amp;Exceptions</source>
        <extracomment>main menu item</extracomment>
        <translation>Send to &amp;Exceptions</translation>
    </message>
    <message id="MNU_SH_POSTPONE_TASK">
        <source>&amp;Postpone Task</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Postpone Task</translation>
    </message>
    <message id="MNU_SH_SEND_DOCS_TO_EXCEPTIONS">
        <source>Send &amp;Documents to Exceptions</source>
        <extracomment>main menu item</extracomment>
        <translation>Send &amp;Documents to Exceptions</translation>
    </message>
    <message id="MNU_SH_REMOVE_DOCS_FROM_EXCEPTIONS">
        <source>&amp;Take Documents Back from Exceptions</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Take Documents Back from Exceptions</translation>
    </message>
    <message id="MNU_SH_TASK_COMMENT">
        <source>Task C&amp;omment</source>
        <extracomment>main menu item</extracomment>
        <translation>Task C&amp;omment</translation>
    </message>
    <message id="MNU_SH_INFO_BAR">
        <source>&amp;Information Bar</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Information Bar</translation>
    </message>
    <message id="MNU_SH_TOOLBAR_PROJECT_SETUP">
        <source>Project Set-&amp;up</source>
        <extracomment>main menu item</extracomment>
        <translation>Project Set-&amp;up</translation>
    </message>
    <message id="MNU_SH_TOOLBAR_TASKS">
        <source>&amp;Tasks</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Tasks</translation>
    </message>
    <message id="MNU_VIEW_ZOOM_POPUP">
        <source>Zoom</source>
        <extracomment>popup menu of the scale control</extracomment>
        <translation>Zoom</translation>
    </message>
    <message id="MNU_VIEW_ZOOM_25">
        <source>&amp;25 %</source>
        <extracomment>zoom menu item</extracomment>
        <translation>&amp;25 %</translation>
    </message>
    <message id="MNU_VIEW_ZOOM_50">
        <source>&amp;50 %</source>
        <extracomment>zoom menu item</extracomment>
        <translation>&amp;50 %</translation>
    </message>
    <message id="MNU_VIEW_ZOOM_75">
        <source>&amp;75 %</source>
        <extracomment>zoom menu item</extracomment>
        <translation>&amp;75 %</translation>
    </message>
    <message id="MNU_VIEW_ZOOM_100">
        <source>&amp;100 %</source>
        <extracomment>zoom menu item</extracomment>
        <translation>&amp;100 %</translation>
    </message>
    <message id="MNU_VIEW_ZOOM_150">
        <source>15&amp;0 %</source>
        <extracomment>zoom menu item</extracomment>
        <translation>15&amp;0 %</translation>
    </message>
    <message id="MNU_VIEW_ZOOM_200">
        <source>&amp;200 %</source>
        <extracomment>zoom menu item</extracomment>
        <translation>&amp;200 %</translation>
    </message>
    <message id="MNU_VIEW_ZOOM_400">
        <source>&amp;400 %</source>
        <extracomment>zoom menu item</extracomment>
        <translation>&amp;400 %</translation>
    </message>
    <message id="MNU_VIEW_ZOOM_FIT_WIDTH">
        <source>Fit &amp;Width</source>
        <extracomment>zoom menu item</extracomment>
        <translation>Fit &amp;Width</translation>
    </message>
    <message id="MNU_VIEW_ZOOM_FIT_HEIGHT">
        <source>Fit &amp;Height</source>
        <extracomment>zoom menu item</extracomment>
        <translation>Fit &amp;Height</translation>
    </message>
    <message id="MNU_VIEW_ZOOM_FIT_PAGE">
        <source>Whole &amp;Page</source>
        <extracomment>zoom menu item</extracomment>
        <translation>Whole &amp;Page</translation>
    </message>
    <message id="MNU_VIEW_ZOOM_CUSTOM">
        <source>&amp;Custom Zoom...</source>
        <extracomment>zoom menu item</extracomment>
        <translation>&amp;Custom Zoom...</translation>
    </message>
    <message id="MNU_RULES_POPUP">
        <source>Rules</source>
        <extracomment>context menu of rules and rule folders</extracomment>
        <translation>Rules</translation>
    </message>
    <message id="MNU_PROPERTIES">
        <source>P&amp;roperties...</source>
        <extracomment>menu item opening the properties of the chosen object</extracomment>
        <translation>P&amp;roperties...</translation>
    </message>
    <message id="MNU_REFRESH">
        <source>Re&amp;fresh</source>
        <extracomment>menu item reading the shown objects again</extracomment>
        <translation>Re&amp;fresh</translation>
    </message>
    <message id="MNU_BATCHES_POPUP">
        <source>Batches</source>
        <extracomment>context menu of the project's batch collection</extracomment>
        <translation>Batches</translation>
    </message>
    <message id="MNU_BATCH_POPUP">
        <source>Batch</source>
        <extracomment>context menu of batches</extracomment>
        <translation>Batch</translation>
    </message>
    <message id="MNU_DOCUMENT_POPUP">
        <source>Document</source>
        <extracomment>context menu of documents</extracomment>
        <translation>Document</translation>
    </message>
    <message id="MNU_PAGE_POPUP">
        <source>Page</source>
        <extracomment>context menu of pages</extracomment>
        <translation>Page</translation>
    </message>
    <message id="MNU_LANGUAGE_USER_POPUP">
        <source>Language</source>
        <extracomment>context menu of a user's recognition language</extracomment>
        <translation>Language</translation>
    </message>
    <message id="MNU_LANGUAGE_PREDEFINED_POPUP">
        <source>Language</source>
        <extracomment>context menu of a predefined recognition language</extracomment>
        <translation>Language</translation>
    </message>
    <message id="MNU_LANGUAGE_TREE_POPUP">
        <source>Language</source>
        <extracomment>context menu of a recognition language</extracomment>
        <translation>Language</translation>
    </message>
    <message id="MNU_THUMBNAIL_PAGE_POPUP">
        <source>Page</source>
        <extracomment>context menu of pages</extracomment>
        <translation>Page</translation>
    </message>
    <message id="MNU_OPEN">
        <source>&amp;Open</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Open</translation>
    </message>
    <message id="MNU_EDIT_DELETE">
        <source>&amp;Delete</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Delete</translation>
    </message>
    <message id="MNU_THUMBNAIL_SIZE_POPUP">
        <source>Thumbnail &amp;Size</source>
        <extracomment>submenu</extracomment>
        <translation>Thumbnail &amp;Size</translation>
    </message>
    <message id="MNU_THUMBNAIL_SMALL">
        <source>&amp;Small</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Small</translation>
    </message>
    <message id="MNU_THUMBNAIL_MEDIUM">
        <source>&amp;Medium</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Medium</translation>
    </message>
    <message id="MNU_THUMBNAIL_LARGE">
        <source>&amp;Large</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Large</translation>
    </message>
    <message id="MNU_THUMBNAIL_ZOOM_IN">
        <source>Zoom &amp;In</source>
        <extracomment>menu item</extracomment>
        <translation>Zoom &amp;In</translation>
    </message>
    <message id="MNU_THUMBNAIL_ZOOM_OUT">
        <source>Zoom &amp;Out</source>
        <extracomment>menu item</extracomment>
        <translation>Zoom &amp;Out</translation>
    </message>
    <message id="MNU_SH_BATCH_POPUP">
        <source>&amp;Batch</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Batch</translation>
    </message>
    <message id="MNU_SH_NEW_BATCH">
        <source>&amp;New Batch</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;New Batch</translation>
    </message>
    <message id="MNU_SH_SCAN">
        <source>&amp;Scan...</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Scan...</translation>
    </message>
    <message id="MNU_SH_PASTE">
        <source>&amp;Paste	Ctrl+V</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Paste	Ctrl+V</translation>
    </message>
    <message id="MNU_SH_RECOGNIZE">
        <source>&amp;Recognize</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Recognize</translation>
    </message>
    <message id="MNU_SH_CHECK_RULES">
        <source>Check R&amp;ules</source>
        <extracomment>menu item</extracomment>
        <translation>Check R&amp;ules</translation>
    </message>
    <message id="MNU_SH_RECOGNIZE_FIELDS">
        <source>Recognize &amp;Fields</source>
        <extracomment>menu item</extracomment>
        <translation>Recognize &amp;Fields</translation>
    </message>
    <message id="MNU_SH_ANALYZE">
        <source>A&amp;nalyze</source>
        <extracomment>menu item</extracomment>
        <translation>A&amp;nalyze</translation>
    </message>
    <message id="MNU_SH_ANALYZE_FOREGROUND">
        <source>Analyze &amp;Now</source>
        <extracomment>menu item</extracomment>
        <translation>Analyze &amp;Now</translation>
    </message>
    <message id="MNU_SH_CLEAR_ANALYSIS">
        <source>Clear Analysis &amp;Results</source>
        <extracomment>menu item</extracomment>
        <translation>Clear Analysis &amp;Results</translation>
    </message>
    <message id="MNU_SH_CLEAR_RECOGNITION">
        <source>Clear Recognition Resul&amp;ts</source>
        <extracomment>menu item</extracomment>
        <translation>Clear Recognition Resul&amp;ts</translation>
    </message>
    <message id="MNU_SH_PRIORITY_POPUP">
        <source>P&amp;riority</source>
        <extracomment>menu item</extracomment>
        <translation>P&amp;riority</translation>
    </message>
    <message id="MNU_SH_PRIORITY_0">
        <source>Lowest</source>
        <extracomment>menu item</extracomment>
        <translation>Lowest</translation>
    </message>
    <message id="MNU_SH_PRIORITY_1">
        <source>Low</source>
        <extracomment>menu item</extracomment>
        <translation>Low</translation>
    </message>
    <message id="MNU_SH_PRIORITY_2">
        <source>Normal</source>
        <extracomment>menu item</extracomment>
        <translation>Normal</translation>
    </message>
    <message id="MNU_SH_PRIORITY_3">
        <source>High</source>
        <extracomment>menu item</extracomment>
        <translation>High</translation>
    </message>
    <message id="MNU_SH_PRIORITY_4">
        <source>Highest</source>
        <extracomment>menu item</extracomment>
        <translation>Highest</translation>
    </message>
    <message id="MNU_SH_CHANGE_BATCH_TYPE">
        <source>Change Batch &amp;Type...</source>
        <extracomment>menu item</extracomment>
        <translation>Change Batch &amp;Type...</translation>
    </message>
    <message id="MNU_SH_SHOW_BATCH_ERRORS">
        <source>Integrit&amp;y Errors...</source>
        <extracomment>menu item</extracomment>
        <translation>Integrit&amp;y Errors...</translation>
    </message>
    <message id="MNU_SH_IMPORT_DOCUMENT_DEFINITION">
        <source>Im&amp;port Document Definition...</source>
        <extracomment>menu item</extracomment>
        <translation>Im&amp;port Document Definition...</translation>
    </message>
    <message id="MNU_SH_NEW_DOCUMENT_DEFINITION">
        <source>Ne&amp;w Document Definition...</source>
        <extracomment>menu item</extracomment>
        <translation>Ne&amp;w Document Definition...</translation>
    </message>
    <message id="MNU_SH_SET_BATCH_FLAG">
        <source>Mark &amp;Batch</source>
        <extracomment>menu item</extracomment>
        <translation>Mark &amp;Batch</translation>
    </message>
    <message id="MNU_SH_DOCUMENTTEMPLATE_POPUP">
        <source>Document definition</source>
        <translation>Document definition</translation>
    </message>
    <message id="MNU_SH_DELETE_DOCUMENTTEMPLATE">
        <source>&amp;Delete</source>
        <translation>&amp;Delete</translation>
    </message>
    <message id="MNU_TEMPLATE_THUMBNAIL_PAGE_POPUP">
        <source>Page</source>
        <extracomment>menu item</extracomment>
        <translation>Page</translation>
    </message>
    <message id="MNU_TEMPLATE_THUMBNAIL_SECTION_POPUP">
        <source>Section</source>
        <extracomment>menu item</extracomment>
        <translation>Section</translation>
    </message>
    <message id="MNU_TEMPLATE_THUMBNAIL_BACKGROUND_POPUP">
        <source>Pages</source>
        <extracomment>menu item</extracomment>
        <translation>Pages</translation>
    </message>
    <message id="MNU_REPLACE_PAGE_IMAGE">
        <source>&amp;Replace Image...</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Replace Image...</translation>
    </message>
    <message id="MNU_MOVE_PAGE_BACKWARD">
        <source>Move &amp;Backward</source>
        <extracomment>menu item</extracomment>
        <translation>Move &amp;Backward</translation>
    </message>
    <message id="MNU_MOVE_PAGE_FORWARD">
        <source>Move &amp;Forward</source>
        <extracomment>menu item</extracomment>
        <translation>Move &amp;Forward</translation>
    </message>
    <message id="MNU_RENAME_SECTION">
        <source>Re&amp;name</source>
        <extracomment>menu item</extracomment>
        <translation>Re&amp;name</translation>
    </message>
    <message id="MNU_MOVE_SECTION_UP">
        <source>Move &amp;Up</source>
        <extracomment>menu item</extracomment>
        <translation>Move &amp;Up</translation>
    </message>
    <message id="MNU_MOVE_SECTION_DOWN">
        <source>Move Do&amp;wn</source>
        <extracomment>menu item</extracomment>
        <translation>Move Do&amp;wn</translation>
    </message>
    <message id="MNU_MERGE_SECTIONS">
        <source>&amp;Merge Sections</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Merge Sections</translation>
    </message>
    <message id="MNU_SH_IMPORT_WITH_PROFILE">
        <source>&amp;Import Images with Profile...</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Import Images with Profile...</translation>
    </message>
    <message id="MNU_SH_SEND_TO_STAGE">
        <source>Sen&amp;d to Stage...</source>
        <extracomment>menu item</extracomment>
        <translation>Sen&amp;d to Stage...</translation>
    </message>
    <message id="MNU_SH_EXPORT_DATA_FILE">
        <source>Export to &amp;Data File...</source>
        <extracomment>main menu item</extracomment>
        <translation>Export to &amp;Data File...</translation>
    </message>
    <message id="MNU_SH_EXPORT_IMAGES">
        <source>Export Page &amp;Images...</source>
        <extracomment>main menu item</extracomment>
        <translation>Export Page &amp;Images...</translation>
    </message>
    <message id="MNU_SH_SHOW_GRID">
        <source>Documents as a &amp;Grid</source>
        <extracomment>main menu item</extracomment>
        <translation>Documents as a &amp;Grid</translation>
    </message>
    <message id="MNU_SH_SHOW_THUMBNAILS">
        <source>Page &amp;Thumbnails</source>
        <extracomment>main menu item</extracomment>
        <translation>Page &amp;Thumbnails</translation>
    </message>
    <message id="MNU_SH_INSTALL_UPDATES">
        <source>&amp;Install Updates from Project...</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Install Updates from Project...</translation>
    </message>
    <message id="MNU_DOCUMENT_VIEW_POPUP">
        <source>Page</source>
        <extracomment>context menu of the document page view</extracomment>
        <translation>Page</translation>
    </message>
    <message id="MNU_SELECT_COLUMN">
        <source>Select &amp;Column</source>
        <extracomment>menu item</extracomment>
        <translation>Select &amp;Column</translation>
    </message>
    <message id="MNU_SELECT_ROW">
        <source>Select &amp;Row</source>
        <extracomment>menu item</extracomment>
        <translation>Select &amp;Row</translation>
    </message>
    <message id="MNU_SH_EDIT_POPUP">
        <source>&amp;Edit</source>
        <extracomment>main menu</extracomment>
        <translation>&amp;Edit</translation>
    </message>
    <message id="MNU_SH_UNDO">
        <source>&amp;Undo	Ctrl+Z</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Undo	Ctrl+Z</translation>
    </message>
    <message id="MNU_SH_REDO">
        <source>&amp;Redo	Ctrl+Y</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Redo	Ctrl+Y</translation>
    </message>
    <message id="MNU_SH_UNDO_NAMED">
        <source>&amp;Undo %1	Ctrl+Z</source>
        <extracomment>main menu item; %1: what Undo takes back</extracomment>
        <translation>&amp;Undo %1	Ctrl+Z</translation>
    </message>
    <message id="MNU_SH_REDO_NAMED">
        <source>&amp;Redo %1	Ctrl+Y</source>
        <extracomment>main menu item; %1: what Redo does again</extracomment>
        <translation>&amp;Redo %1	Ctrl+Y</translation>
    </message>
    <message id="MNU_SH_CUT">
        <source>Cu&amp;t	Ctrl+X</source>
        <extracomment>main menu item</extracomment>
        <translation>Cu&amp;t	Ctrl+X</translation>
    </message>
    <message id="MNU_SH_COPY">
        <source>&amp;Copy	Ctrl+C</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Copy	Ctrl+C</translation>
    </message>
    <message id="MNU_SH_EDIT_PASTE">
        <source>&amp;Paste	Ctrl+V</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Paste	Ctrl+V</translation>
    </message>
    <message id="MNU_SH_DELETE">
        <source>&amp;Delete	Del</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Delete	Del</translation>
    </message>
    <message id="MNU_SH_SELECT_ALL">
        <source>Select &amp;All	Ctrl+A</source>
        <extracomment>main menu item</extracomment>
        <translation>Select &amp;All	Ctrl+A</translation>
    </message>
    <message id="MNU_SH_RENAME">
        <source>Re&amp;name	F2</source>
        <extracomment>main menu item</extracomment>
        <translation>Re&amp;name	F2</translation>
    </message>
    <message id="MNU_FORM_VIEW_POPUP">
        <source>Field</source>
        <extracomment>context menu of a field of the document form</extracomment>
        <translation>Field</translation>
    </message>
    <message id="MNU_FORM_SHOW_FIELD_TIP">
        <source>Show &amp;Format Errors</source>
        <extracomment>context menu command: shows the dismissed balloon with the field's format errors again</extracomment>
        <translation>Show &amp;Format Errors</translation>
    </message>
    <message id="MNU_SH_PAGE_IMAGE_POPUP">
        <source>Page &amp;Images</source>
        <extracomment>menu popup</extracomment>
        <translation>Page &amp;Images</translation>
    </message>
    <message id="MNU_SH_ROTATE_CLOCKWISE">
        <source>Rotate &amp;Clockwise</source>
        <extracomment>menu item</extracomment>
        <translation>Rotate &amp;Clockwise</translation>
    </message>
    <message id="MNU_SH_ROTATE_COUNTER_CLOCKWISE">
        <source>Rotate C&amp;ounterclockwise</source>
        <extracomment>menu item</extracomment>
        <translation>Rotate C&amp;ounterclockwise</translation>
    </message>
    <message id="MNU_SH_ROTATE_UPSIDE_DOWN">
        <source>Rotate &amp;180°</source>
        <extracomment>menu item</extracomment>
        <translation>Rotate &amp;180°</translation>
    </message>
    <message id="MNU_SH_MIRROR_LEFT_RIGHT">
        <source>Mirror &amp;Left to Right</source>
        <extracomment>menu item</extracomment>
        <translation>Mirror &amp;Left to Right</translation>
    </message>
    <message id="MNU_SH_MIRROR_TOP_BOTTOM">
        <source>Mirror &amp;Top to Bottom</source>
        <extracomment>menu item</extracomment>
        <translation>Mirror &amp;Top to Bottom</translation>
    </message>
    <message id="MNU_SH_INVERT_COLORS">
        <source>&amp;Invert Colors</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Invert Colors</translation>
    </message>
    <message id="MNU_SH_MAKE_BLACK_AND_WHITE">
        <source>Make &amp;Black and White</source>
        <extracomment>menu item</extracomment>
        <translation>Make &amp;Black and White</translation>
    </message>
    <message id="MNU_SH_SET_RESOLUTION">
        <source>Set &amp;Resolution...</source>
        <extracomment>menu item</extracomment>
        <translation>Set &amp;Resolution...</translation>
    </message>
    <message id="MNU_RUL_SOURCE_EDITOR_POPUP">
        <source>Script</source>
        <extracomment>context menu of the script source editor</extracomment>
        <translation>Script</translation>
    </message>
    <message id="MNU_RUL_GOTO_LINE">
        <source>&amp;Go to Line...</source>
        <extracomment>context menu command of the script editor: moves the caret to a line by its number</extracomment>
        <translation>&amp;Go to Line...</translation>
    </message>
    <message id="MNU_RUL_MEMBER_LIST">
        <source>&amp;List Members</source>
        <extracomment>context menu command of the script editor: lists the names that may follow at the caret</extracomment>
        <translation>&amp;List Members</translation>
    </message>
    <message id="MNU_SH_VERIFY">
        <source>&amp;Verify</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Verify</translation>
    </message>
    <message id="MNU_SH_NEXT_PAGE">
        <source>&amp;Next Page	PgDn</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Next Page	PgDn</translation>
    </message>
    <message id="MNU_SH_PREVIOUS_PAGE">
        <source>&amp;Previous Page	PgUp</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Previous Page	PgUp</translation>
    </message>
    <message id="MNU_SH_REJECT_GROUP_PAGE">
        <source>&amp;Reject Page</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Reject Page</translation>
    </message>
    <message id="MNU_SH_SET_CONFIRMED">
        <source>&amp;Confirm</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Confirm</translation>
    </message>
    <message id="MNU_SH_SET_REJECTED">
        <source>&amp;Reject</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Reject</translation>
    </message>
    <message id="MNU_SH_SET_INITIAL">
        <source>&amp;Unmark</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Unmark</translation>
    </message>
    <message id="MNU_SH_SET_DELETED">
        <source>&amp;Delete Character	Del</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Delete Character	Del</translation>
    </message>
    <message id="MNU_SH_MAGNIFIER">
        <source>&amp;Magnifier	F3</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Magnifier	F3</translation>
    </message>
    <message id="MNU_SH_CLOSE_VERIFICATION">
        <source>&amp;Close</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Close</translation>
    </message>
    <message id="MNU_SH_MERGE_DOCUMENTS">
        <source>&amp;Merge Documents</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Merge Documents</translation>
    </message>
    <message id="MNU_SH_SPLIT_DOCUMENTS">
        <source>S&amp;plit Documents</source>
        <extracomment>menu item</extracomment>
        <translation>S&amp;plit Documents</translation>
    </message>
    <message id="MNU_SH_ASSEMBLE_DOCUMENTS">
        <source>Asse&amp;mble Documents</source>
        <extracomment>menu item</extracomment>
        <translation>Asse&amp;mble Documents</translation>
    </message>
    <message id="MNU_FORM_NEXT_FIELD">
        <source>&amp;Next Field	Ctrl+Down</source>
        <extracomment>context menu command of the form</extracomment>
        <translation>&amp;Next Field	Ctrl+Down</translation>
    </message>
    <message id="MNU_FORM_PREVIOUS_FIELD">
        <source>&amp;Previous Field	Ctrl+Up</source>
        <extracomment>context menu command of the form</extracomment>
        <translation>&amp;Previous Field	Ctrl+Up</translation>
    </message>
    <message id="MNU_FORM_CONFIRM_FIELD">
        <source>&amp;Confirm Field	Ctrl+Return</source>
        <extracomment>context menu command of the form</extracomment>
        <translation>&amp;Confirm Field	Ctrl+Return</translation>
    </message>
    <message id="MNU_FORM_CONFIRM_CHARACTERS">
        <source>Confirm Characters and Go &amp;On	Ctrl+Shift+Return</source>
        <extracomment>context menu command of the form</extracomment>
        <translation>Confirm Characters and Go &amp;On	Ctrl+Shift+Return</translation>
    </message>
    <message id="MNU_FORM_NEXT_ATTENTION">
        <source>Next Place to &amp;Verify	F4</source>
        <extracomment>context menu command of the form</extracomment>
        <translation>Next Place to &amp;Verify	F4</translation>
    </message>
    <message id="MNU_FORM_CUSTOM_ACTION">
        <source>Run Field &amp;Action	Ctrl+Space</source>
        <extracomment>context menu command of the form</extracomment>
        <translation>Run Field &amp;Action	Ctrl+Space</translation>
    </message>
    <message id="MNU_SH_SAVE_PAGE_IMAGES">
        <source>Save &amp;Image As...</source>
        <extracomment>menu item</extracomment>
        <translation>Save &amp;Image As...</translation>
    </message>
    <message id="MNU_SH_FIELD_CUT">
        <source>Cu&amp;t	Ctrl+X</source>
        <extracomment>menu item</extracomment>
        <translation>Cu&amp;t	Ctrl+X</translation>
    </message>
    <message id="MNU_SH_FIELD_COPY">
        <source>&amp;Copy	Ctrl+C</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Copy	Ctrl+C</translation>
    </message>
    <message id="MNU_SH_FIELD_PASTE">
        <source>&amp;Paste	Ctrl+V</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Paste	Ctrl+V</translation>
    </message>
    <message id="MNU_SH_FIELD_DELETE">
        <source>&amp;Delete	Del</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Delete	Del</translation>
    </message>
    <message id="MNU_SH_FIELD_DELETE_ALL">
        <source>Delete &amp;All Characters	Ctrl+Shift+Del</source>
        <extracomment>menu item</extracomment>
        <translation>Delete &amp;All Characters	Ctrl+Shift+Del</translation>
    </message>
    <message id="MNU_SH_FIELD_LINE_BREAK">
        <source>Insert &amp;Line Break	Shift+Enter</source>
        <extracomment>menu item</extracomment>
        <translation>Insert &amp;Line Break	Shift+Enter</translation>
    </message>
    <message id="MNU_SH_FIELD_JOIN">
        <source>&amp;Join Characters	Ctrl+J</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Join Characters	Ctrl+J</translation>
    </message>
    <message id="MNU_SH_FIELD_INSERT_MODE">
        <source>&amp;Insert Mode	Ins</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Insert Mode	Ins</translation>
    </message>
    <message id="MNU_SH_NEXT_FIELD">
        <source>&amp;Next Field	PgDn</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Next Field	PgDn</translation>
    </message>
    <message id="MNU_SH_PREVIOUS_FIELD">
        <source>&amp;Previous Field	PgUp</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Previous Field	PgUp</translation>
    </message>
    <message id="MNU_SH_NEXT_UNCERTAIN_CHAR">
        <source>Next &amp;Uncertain Character	F4</source>
        <extracomment>menu item</extracomment>
        <translation>Next &amp;Uncertain Character	F4</translation>
    </message>
    <message id="MNU_SH_PREVIOUS_UNCERTAIN_CHAR">
        <source>Previous U&amp;ncertain Character	Shift+F4</source>
        <extracomment>menu item</extracomment>
        <translation>Previous U&amp;ncertain Character	Shift+F4</translation>
    </message>
    <message id="MNU_SH_SHOW_NEIGHBOUR_FIELDS">
        <source>&amp;Neighboring Fields</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Neighboring Fields</translation>
    </message>
    <message id="MNU_SH_SHOW_SYMBOL_IMAGES">
        <source>Character &amp;Images</source>
        <extracomment>menu item</extracomment>
        <translation>Character &amp;Images</translation>
    </message>
    <message id="MNU_SH_SHOW_NORMALIZED_TEXT">
        <source>Field &amp;Text Line</source>
        <extracomment>menu item</extracomment>
        <translation>Field &amp;Text Line</translation>
    </message>
    <message id="MNU_SH_SHOW_SPECIAL_SYMBOLS">
        <source>&amp;Special Characters</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Special Characters</translation>
    </message>
    <message id="MNU_SH_DOC_SAVE">
        <source>&amp;Store Field Input</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Store Field Input</translation>
    </message>
    <message id="MNU_SH_DOC_IMAGE_MODE">
        <source>&amp;Image Mode</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Image Mode</translation>
    </message>
    <message id="MNU_SH_DOC_DATA_MODE">
        <source>&amp;Data Mode</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Data Mode</translation>
    </message>
    <message id="MNU_SH_DOC_PAGE_TOP">
        <source>Page &amp;Above</source>
        <extracomment>menu item</extracomment>
        <translation>Page &amp;Above</translation>
    </message>
    <message id="MNU_SH_DOC_PAGE_BOTTOM">
        <source>Page &amp;Below</source>
        <extracomment>menu item</extracomment>
        <translation>Page &amp;Below</translation>
    </message>
    <message id="MNU_SH_DOC_PAGE_LEFT">
        <source>Page on the &amp;Left</source>
        <extracomment>menu item</extracomment>
        <translation>Page on the &amp;Left</translation>
    </message>
    <message id="MNU_SH_DOC_PAGE_RIGHT">
        <source>Page on the &amp;Right</source>
        <extracomment>menu item</extracomment>
        <translation>Page on the &amp;Right</translation>
    </message>
    <message id="MNU_SH_DOC_FORM_BOTTOM">
        <source>Form Below the Errors</source>
        <extracomment>menu item</extracomment>
        <translation>Form Below the Errors</translation>
    </message>
    <message id="MNU_SH_DOC_FORM_LEFT">
        <source>Form Left of the Errors</source>
        <extracomment>menu item</extracomment>
        <translation>Form Left of the Errors</translation>
    </message>
    <message id="MNU_SH_DOC_FORM_TOP">
        <source>Form Above the Errors</source>
        <extracomment>menu item</extracomment>
        <translation>Form Above the Errors</translation>
    </message>
    <message id="MNU_SH_DOC_FORM_RIGHT">
        <source>Form Right of the Errors</source>
        <extracomment>menu item</extracomment>
        <translation>Form Right of the Errors</translation>
    </message>
    <message id="MNU_SH_DOC_LAYOUT_TOOLBAR">
        <source>Page &amp;Layout Tool Bar</source>
        <extracomment>menu item</extracomment>
        <translation>Page &amp;Layout Tool Bar</translation>
    </message>
    <message id="MNU_SH_DOC_LIST_RULE_ERRORS">
        <source>List Rule &amp;Errors</source>
        <extracomment>menu item</extracomment>
        <translation>List Rule &amp;Errors</translation>
    </message>
    <message id="MNU_SH_DOC_LIST_RULE_WARNINGS">
        <source>List Rule &amp;Warnings</source>
        <extracomment>menu item</extracomment>
        <translation>List Rule &amp;Warnings</translation>
    </message>
    <message id="MNU_SH_DOC_LIST_ASSEMBLING_ERRORS">
        <source>List &amp;Assembling Errors</source>
        <extracomment>menu item</extracomment>
        <translation>List &amp;Assembling Errors</translation>
    </message>
    <message id="MNU_SH_DOC_FORMAT_ERRORS_BALLOON">
        <source>Format Errors in a &amp;Balloon</source>
        <extracomment>menu item</extracomment>
        <translation>Format Errors in a &amp;Balloon</translation>
    </message>
    <message id="MNU_SH_DOC_FORMAT_ERRORS_TOP">
        <source>Format Errors Above the Error &amp;List</source>
        <extracomment>menu item</extracomment>
        <translation>Format Errors Above the Error &amp;List</translation>
    </message>
    <message id="MNU_SH_DOC_FORMAT_ERRORS_BOTTOM">
        <source>Format Errors Below the &amp;Form</source>
        <extracomment>menu item</extracomment>
        <translation>Format Errors Below the &amp;Form</translation>
    </message>
    <message id="MNU_SH_DOC_GOTO_UNVERIFIED">
        <source>Go to &amp;Unverified Field on Confirm</source>
        <extracomment>menu item</extracomment>
        <translation>Go to &amp;Unverified Field on Confirm</translation>
    </message>
    <message id="MNU_SH_DOC_BACK">
        <source>&amp;Back</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Back</translation>
    </message>
    <message id="MNU_SH_DOC_FORWARD">
        <source>&amp;Forward</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Forward</translation>
    </message>
    <message id="MNU_SH_PREVIOUS_DOCUMENT">
        <source>&amp;Previous Document</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Previous Document</translation>
    </message>
    <message id="MNU_SH_NEXT_DOCUMENT">
        <source>&amp;Next Document</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Next Document</translation>
    </message>
    <message id="MNU_SH_NEXT_UNVERIFIED">
        <source>Next &amp;Unverified Place</source>
        <extracomment>menu item</extracomment>
        <translation>Next &amp;Unverified Place</translation>
    </message>
    <message id="MNU_SH_PREVIOUS_UNVERIFIED">
        <source>Previous U&amp;nverified Place</source>
        <extracomment>menu item</extracomment>
        <translation>Previous U&amp;nverified Place</translation>
    </message>
    <message id="MNU_SH_NEXT_RULE_ERROR">
        <source>Next &amp;Rule Error</source>
        <extracomment>menu item</extracomment>
        <translation>Next &amp;Rule Error</translation>
    </message>
    <message id="MNU_SH_PREVIOUS_RULE_ERROR">
        <source>Previous Rule Err&amp;or</source>
        <extracomment>menu item</extracomment>
        <translation>Previous Rule Err&amp;or</translation>
    </message>
    <message id="MNU_SH_DOCUMENT_POPUP">
        <source>&amp;Document</source>
        <extracomment>menu popup</extracomment>
        <translation>&amp;Document</translation>
    </message>
    <message id="MNU_SH_DOC_LAYOUT_POPUP">
        <source>&amp;Layout</source>
        <extracomment>menu popup</extracomment>
        <translation>&amp;Layout</translation>
    </message>
    <message id="MNU_SH_DOC_ERRORS_POPUP">
        <source>&amp;Error Lists</source>
        <extracomment>menu popup</extracomment>
        <translation>&amp;Error Lists</translation>
    </message>
    <message id="MNU_SH_CONTEXT_ZOOM_50">
        <source>&amp;50%</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;50%</translation>
    </message>
    <message id="MNU_SH_CONTEXT_ZOOM_75">
        <source>&amp;75%</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;75%</translation>
    </message>
    <message id="MNU_SH_CONTEXT_ZOOM_100">
        <source>&amp;100%</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;100%</translation>
    </message>
    <message id="MNU_SH_CONTEXT_ZOOM_150">
        <source>15&amp;0%</source>
        <extracomment>menu item</extracomment>
        <translation>15&amp;0%</translation>
    </message>
    <message id="MNU_SH_CONTEXT_ZOOM_200">
        <source>&amp;200%</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;200%</translation>
    </message>
    <message id="MNU_SH_CONTEXT_ZOOM_400">
        <source>&amp;400%</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;400%</translation>
    </message>
    <message id="MNU_SH_CONTEXT_SHRINK_TO_FIT">
        <source>&amp;Shrink to Fit</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Shrink to Fit</translation>
    </message>
    <message id="MNU_SH_CONTEXT_ABOVE">
        <source>Context &amp;Above</source>
        <extracomment>menu item</extracomment>
        <translation>Context &amp;Above</translation>
    </message>
    <message id="MNU_SH_CONTEXT_BELOW">
        <source>Context &amp;Below</source>
        <extracomment>menu item</extracomment>
        <translation>Context &amp;Below</translation>
    </message>
    <message id="MNU_SH_SHOW_CONTEXT">
        <source>Show &amp;Context</source>
        <extracomment>menu item</extracomment>
        <translation>Show &amp;Context</translation>
    </message>
    <message id="MNU_SH_SET_DOCUMENT_DEFINITION">
        <source>Set Document &amp;Definition...</source>
        <extracomment>menu item</extracomment>
        <translation>Set Document &amp;Definition...</translation>
    </message>
    <message id="MNU_SH_UPDATE_TO_LATEST_DEFINITIONS">
        <source>&amp;Update to Latest Definitions</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Update to Latest Definitions</translation>
    </message>
    <message id="MNU_SH_MARK_AS_ATTACHMENTS">
        <source>Mark as &amp;Attachment Pages</source>
        <extracomment>menu item</extracomment>
        <translation>Mark as &amp;Attachment Pages</translation>
    </message>
    <message id="MNU_SH_DEFINITION_POPUP">
        <source>&amp;Definition</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>&amp;Definition</translation>
    </message>
    <message id="MNU_SH_DEF_SAVE">
        <source>&amp;Save	Ctrl+S</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>&amp;Save	Ctrl+S</translation>
    </message>
    <message id="MNU_SH_DEF_CLOSE">
        <source>&amp;Close</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>&amp;Close</translation>
    </message>
    <message id="MNU_SH_DEF_NEW_SECTION">
        <source>&amp;New Section...</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>&amp;New Section...</translation>
    </message>
    <message id="MNU_SH_DEF_IMPORT_SECTION">
        <source>&amp;Import Section...</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>&amp;Import Section...</translation>
    </message>
    <message id="MNU_SH_DEF_UPDATE_FLEXIBLE_DESCRIPTIONS">
        <source>&amp;Update Flexible Descriptions...</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>&amp;Update Flexible Descriptions...</translation>
    </message>
    <message id="MNU_SH_DEF_CHECK">
        <source>C&amp;heck Definition	F7</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>C&amp;heck Definition	F7</translation>
    </message>
    <message id="MNU_SH_DEF_TREE_POPUP">
        <source>Definition Tree</source>
        <extracomment>definition tree context menu</extracomment>
        <translation>Definition Tree</translation>
    </message>
    <message id="MNU_SH_DEF_TREE_PANE">
        <source>Definition &amp;Pane</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>Definition &amp;Pane</translation>
    </message>
    <message id="MNU_SH_DEF_FIELDS_TAB">
        <source>&amp;Fields</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>&amp;Fields</translation>
    </message>
    <message id="MNU_SH_DEF_PAGES_TAB">
        <source>P&amp;ages</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>P&amp;ages</translation>
    </message>
    <message id="MNU_SH_DEF_FORM_PANE">
        <source>F&amp;orm Layout Pane</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>F&amp;orm Layout Pane</translation>
    </message>
    <message id="MNU_SH_DEF_LAYOUT_TOOLBARS_POPUP">
        <source>Page &amp;Layout Tool Bars</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>Page &amp;Layout Tool Bars</translation>
    </message>
    <message id="MNU_SH_DEF_LAYOUT_TOOLBARS_HORIZONTAL">
        <source>&amp;Horizontal</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>&amp;Horizontal</translation>
    </message>
    <message id="MNU_SH_DEF_LAYOUT_TOOLBARS_VERTICAL">
        <source>&amp;Vertical</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>&amp;Vertical</translation>
    </message>
    <message id="MNU_SH_DOCUMENT_PRIORITY_POPUP">
        <source>Document P&amp;riority</source>
        <extracomment>menu item</extracomment>
        <translation>Document P&amp;riority</translation>
    </message>
    <message id="MNU_SH_NEXT_DOCUMENT_ERROR">
        <source>Next Document &amp;Error</source>
        <extracomment>menu item</extracomment>
        <translation>Next Document &amp;Error</translation>
    </message>
    <message id="MNU_SH_PREVIOUS_DOCUMENT_ERROR">
        <source>Previous Document E&amp;rror</source>
        <extracomment>menu item</extracomment>
        <translation>Previous Document E&amp;rror</translation>
    </message>
    <message id="MNU_SH_NEXT_UNASSEMBLED">
        <source>Next &amp;Unassembled Document</source>
        <extracomment>menu item</extracomment>
        <translation>Next &amp;Unassembled Document</translation>
    </message>
    <message id="MNU_SH_PREVIOUS_UNASSEMBLED">
        <source>Previous Unassembled Doc&amp;ument</source>
        <extracomment>menu item</extracomment>
        <translation>Previous Unassembled Doc&amp;ument</translation>
    </message>
    <message id="MNU_SH_PAGE_PROPERTIES">
        <source>Pa&amp;ge Properties</source>
        <extracomment>menu item</extracomment>
        <translation>Pa&amp;ge Properties</translation>
    </message>
    <message id="MNU_SH_PROJECT_TREE">
        <source>Project &amp;Tree</source>
        <extracomment>main menu item</extracomment>
        <translation>Project &amp;Tree</translation>
    </message>
    <message id="MNU_SH_BW_IMAGE">
        <source>&amp;Black-and-White Image</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Black-and-White Image</translation>
    </message>
    <message id="MNU_SH_BATCH_PROPERTIES">
        <source>Batch P&amp;roperties...</source>
        <extracomment>main menu item</extracomment>
        <translation>Batch P&amp;roperties...</translation>
    </message>
    <message id="MNU_SH_QUEUE_POPUP">
        <source>Queue</source>
        <extracomment>context menu of the queues list</extracomment>
        <translation>Queue</translation>
    </message>
    <message id="MNU_SH_TASK_POPUP">
        <source>Task</source>
        <extracomment>context menu of the task lists</extracomment>
        <translation>Task</translation>
    </message>
    <message id="MNU_SH_OPEN_QUEUE">
        <source>&amp;Open Queue</source>
        <extracomment>context menu of the queues list</extracomment>
        <translation>&amp;Open Queue</translation>
    </message>
    <message id="MNU_SH_DEF_RULES_MODULE">
        <source>&amp;Rule Script Module...</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>&amp;Rule Script Module...</translation>
    </message>
    <message id="MNU_SH_DEF_EXPORT_SETTINGS">
        <source>Export &amp;Settings...</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>Export &amp;Settings...</translation>
    </message>
    <message id="MNU_SH_DEF_EXPORT_MODULE">
        <source>E&amp;xport Script Module...</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>E&amp;xport Script Module...</translation>
    </message>
    <message id="MNU_SH_DEF_PROPERTIES">
        <source>&amp;Properties...</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>&amp;Properties...</translation>
    </message>
    <message id="MNU_SH_DEF_TEST_POPUP">
        <source>&amp;Test</source>
        <extracomment>definition editor menu</extracomment>
        <translation>&amp;Test</translation>
    </message>
    <message id="MNU_SH_DEF_TEST_DOCUMENT">
        <source>Test &amp;Document</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>Test &amp;Document</translation>
    </message>
    <message id="MNU_SH_DEF_TEST_BATCH">
        <source>Test &amp;Batch...</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>Test &amp;Batch...</translation>
    </message>
    <message id="MNU_SH_DEF_CLOSE_TEST_BATCH">
        <source>&amp;Close Test Batch	Ctrl+F4</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>&amp;Close Test Batch	Ctrl+F4</translation>
    </message>
    <message id="MNU_SH_DEF_LEAVE_TEST">
        <source>&amp;Leave Test</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>&amp;Leave Test</translation>
    </message>
    <message id="MNU_SH_DEF_STANDARD_TOOLBAR">
        <source>Standard &amp;Tool Bar</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>Standard &amp;Tool Bar</translation>
    </message>
    <message id="MNU_SH_DEF_SECTIONS_TOOLBAR">
        <source>&amp;Section Switcher</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>&amp;Section Switcher</translation>
    </message>
    <message id="MNU_SH_DEF_HELP_POPUP">
        <source>&amp;Help</source>
        <extracomment>definition editor menu</extracomment>
        <translation>&amp;Help</translation>
    </message>
    <message id="MNU_SH_DEF_HELP">
        <source>&amp;Help Topics	F1</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>&amp;Help Topics	F1</translation>
    </message>
    <message id="MNU_SH_DEF_FEEDBACK">
        <source>Send &amp;Feedback...</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>Send &amp;Feedback...</translation>
    </message>
    <message id="MNU_SH_DEF_PAGES_POPUP">
        <source>&amp;Pages</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>&amp;Pages</translation>
    </message>
    <message id="MNU_SH_DEF_FIELDS_POPUP">
        <source>F&amp;ields</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>F&amp;ields</translation>
    </message>
    <message id="MNU_SH_DEF_ADD_PAGES">
        <source>&amp;Add Pages...</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>&amp;Add Pages...</translation>
    </message>
    <message id="MNU_SH_DEF_SHOW_SECTION">
        <source>&amp;Show Section</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>&amp;Show Section</translation>
    </message>
    <message id="MNU_SH_DEF_DETECT_FIELDS">
        <source>&amp;Detect Fields or Anchors...</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>&amp;Detect Fields or Anchors...</translation>
    </message>
    <message id="MNU_SH_DEF_TEMPLATE_MATCHING">
        <source>&amp;Fit Blocks to Pages</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>&amp;Fit Blocks to Pages</translation>
    </message>
    <message id="MNU_SH_DEF_ADD_FIELD_POPUP">
        <source>&amp;Add Field</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>&amp;Add Field</translation>
    </message>
    <message id="MNU_SH_DEF_ADD_TEXT_FIELD">
        <source>&amp;Text</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>&amp;Text</translation>
    </message>
    <message id="MNU_SH_DEF_ADD_CHECKMARK_FIELD">
        <source>&amp;Checkmark</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>&amp;Checkmark</translation>
    </message>
    <message id="MNU_SH_DEF_ADD_CHECKMARK_GROUP_FIELD">
        <source>Checkmark &amp;Group</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>Checkmark &amp;Group</translation>
    </message>
    <message id="MNU_SH_DEF_ADD_BARCODE_FIELD">
        <source>&amp;Barcode</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>&amp;Barcode</translation>
    </message>
    <message id="MNU_SH_DEF_ADD_PICTURE_FIELD">
        <source>&amp;Picture</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>&amp;Picture</translation>
    </message>
    <message id="MNU_SH_DEF_ADD_TABLE_FIELD">
        <source>T&amp;able</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>T&amp;able</translation>
    </message>
    <message id="MNU_SH_DEF_ADD_GROUP_FIELD">
        <source>G&amp;roup</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>G&amp;roup</translation>
    </message>
    <message id="MNU_SH_DEF_ADD_SERVICE_FIELD">
        <source>&amp;Service Field</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>&amp;Service Field</translation>
    </message>
    <message id="MNU_SH_DEF_GROUP">
        <source>&amp;Group</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>&amp;Group</translation>
    </message>
    <message id="MNU_SH_DEF_UNGROUP">
        <source>&amp;Ungroup</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>&amp;Ungroup</translation>
    </message>
    <message id="MNU_SH_DEF_DELETE_BLOCKS">
        <source>Delete &amp;Blocks</source>
        <extracomment>definition editor menu item</extracomment>
        <translation>Delete &amp;Blocks</translation>
    </message>
    <message id="MNU_SH_FORM_LAYOUT_POPUP">
        <source>Form</source>
        <extracomment>context menu of the form layout designer</extracomment>
        <translation>Form</translation>
    </message>
    <message id="MNU_SH_FORM_LAYOUT_NEW_TEXT">
        <source>New &amp;Text</source>
        <extracomment>form layout designer menu item</extracomment>
        <translation>New &amp;Text</translation>
    </message>
    <message id="MNU_SH_FORM_LAYOUT_ARRANGE">
        <source>&amp;Arrange Automatically</source>
        <extracomment>form layout designer menu item</extracomment>
        <translation>&amp;Arrange Automatically</translation>
    </message>
    <message id="MNU_SH_FORM_LAYOUT_SELECT_ALL">
        <source>Select &amp;All</source>
        <extracomment>form layout designer menu item</extracomment>
        <translation>Select &amp;All</translation>
    </message>
    <message id="MNU_SH_FORM_LAYOUT_DELETE">
        <source>&amp;Delete</source>
        <extracomment>form layout designer menu item</extracomment>
        <translation>&amp;Delete</translation>
    </message>
    <message id="MNU_SH_FORM_LAYOUT_OPEN_GROUP">
        <source>&amp;Open Group Form</source>
        <extracomment>form layout designer menu item</extracomment>
        <translation>&amp;Open Group Form</translation>
    </message>
    <message id="MNU_SH_FORM_LAYOUT_ZOOM_1">
        <source>Zoom 133 %</source>
        <extracomment>form layout designer menu item</extracomment>
        <translation>Zoom 133 %</translation>
    </message>
    <message id="MNU_SH_FORM_LAYOUT_ZOOM_2">
        <source>Zoom 117 %</source>
        <extracomment>form layout designer menu item</extracomment>
        <translation>Zoom 117 %</translation>
    </message>
    <message id="MNU_SH_FORM_LAYOUT_ZOOM_3">
        <source>Zoom 100 %</source>
        <extracomment>form layout designer menu item</extracomment>
        <translation>Zoom 100 %</translation>
    </message>
    <message id="MNU_SH_FORM_LAYOUT_ZOOM_4">
        <source>Zoom 83 %</source>
        <extracomment>form layout designer menu item</extracomment>
        <translation>Zoom 83 %</translation>
    </message>
    <message id="MNU_SH_FORM_LAYOUT_ZOOM_5">
        <source>Zoom 67 %</source>
        <extracomment>form layout designer menu item</extracomment>
        <translation>Zoom 67 %</translation>
    </message>
    <message id="MNU_SH_EXPORT_DATABASE">
        <source>Export to &amp;Database...</source>
        <extracomment>main menu item</extracomment>
        <translation>Export to &amp;Database...</translation>
    </message>
</context>
</TS>
