<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="DLG_RUL_SCRIPT_EDITOR_TITLE">
        <source>Script Editor</source>
        <extracomment>dialog IDD_RUL_SCRIPT_EDITOR</extracomment>
        <translation>Script Editor</translation>
    </message>
    <message id="DLG_RUL_SCRIPT_EDITOR_CHECK_BUTTON">
        <source>&amp;Check</source>
        <extracomment>dialog IDD_RUL_SCRIPT_EDITOR</extracomment>
        <translation>&amp;Check</translation>
    </message>
    <message id="DLG_RUL_SCRIPT_EDITOR_SAVE_BUTTON">
        <source>&amp;Save</source>
        <extracomment>dialog IDD_RUL_SCRIPT_EDITOR</extracomment>
        <translation>&amp;Save</translation>
    </message>
    <message id="DLG_RUL_SCRIPT_EDITOR_TEST_BUTTON">
        <source>&amp;Test Rule</source>
        <extracomment>dialog IDD_RUL_SCRIPT_EDITOR</extracomment>
        <translation>&amp;Test Rule</translation>
    </message>
    <message id="DLG_RUL_SCRIPT_EDITOR_SOURCE_BUTTON">
        <source>Source &amp;View</source>
        <extracomment>dialog IDD_RUL_SCRIPT_EDITOR</extracomment>
        <translation>Source &amp;View</translation>
    </message>
    <message id="DLG_RUL_SCRIPT_EDITOR_SCRIPT_LABEL">
        <source>Sc&amp;ript:</source>
        <extracomment>dialog IDD_RUL_SCRIPT_EDITOR</extracomment>
        <translation>Sc&amp;ript:</translation>
    </message>
    <message id="DLG_RUL_SCRIPT_EDITOR_LANGUAGE_LABEL">
        <source>&amp;Language:</source>
        <extracomment>dialog IDD_RUL_SCRIPT_EDITOR</extracomment>
        <translation>&amp;Language:</translation>
    </message>
    <message id="DLG_CLOSE">
        <source>Close</source>
        <extracomment>buttons of many dialogs</extracomment>
        <translation>Close</translation>
    </message>
    <message id="DLG_RUL_SCRIPT_GOTOLINE_TITLE">
        <source>Go to Line</source>
        <extracomment>dialog IDD_RUL_SCRIPT_GOTOLINE</extracomment>
        <translation>Go to Line</translation>
    </message>
    <message id="DLG_RUL_SCRIPT_GOTOLINE_LINE_LABEL">
        <source>&amp;Line number:</source>
        <extracomment>dialog IDD_RUL_SCRIPT_GOTOLINE</extracomment>
        <translation>&amp;Line number:</translation>
    </message>
    <message id="DLG_OK">
        <source>OK</source>
        <extracomment>buttons of many dialogs</extracomment>
        <translation>OK</translation>
    </message>
    <message id="DLG_CANCEL">
        <source>Cancel</source>
        <extracomment>buttons of many dialogs</extracomment>
        <translation>Cancel</translation>
    </message>
    <message id="DLG_SH_COLUMN_FIELD_NAME">
        <source>Field name</source>
        <extracomment>column header of field lists in dialog templates</extracomment>
        <translation>Field name</translation>
    </message>
    <message id="DLG_SH_COLUMN_TARGET">
        <source>Target column</source>
        <extracomment>column header of export field mappings in dialog templates</extracomment>
        <translation>Target column</translation>
    </message>
    <message id="DLG_SH_COLUMN_PROPERTY_VALUE">
        <source>Details</source>
        <extracomment>column header of the page image facts in a dialog template</extracomment>
        <translation>Details</translation>
    </message>
    <message id="DLG_SH_ABOUT_TITLE">
        <source>About Quorvant</source>
        <extracomment>dialog IDD_SH_ABOUT</extracomment>
        <translation>About Quorvant</translation>
    </message>
    <message id="DLG_SH_ABOUT_PRODUCT_LABEL">
        <source>Quorvant</source>
        <extracomment>dialog IDD_SH_ABOUT</extracomment>
        <translation>Quorvant</translation>
    </message>
    <message id="DLG_SH_ABOUT_VERSION_CAPTION">
        <source>Version</source>
        <extracomment>dialog IDD_SH_ABOUT</extracomment>
        <translation>Version</translation>
    </message>
    <message id="DLG_SH_ABOUT_LICENCES_BUTTON">
        <source>Library &amp;Licenses...</source>
        <extracomment>dialog IDD_SH_ABOUT</extracomment>
        <translation>Library &amp;Licenses...</translation>
    </message>
    <message id="DLG_SH_ABOUT_SUPPORT_BUTTON">
        <source>&amp;Support Information...</source>
        <extracomment>dialog IDD_SH_ABOUT</extracomment>
        <translation>&amp;Support Information...</translation>
    </message>
    <message id="DLG_SH_ADD_REG_PARAM_TITLE">
        <source>Add Registration Parameter</source>
        <extracomment>dialog IDD_SH_ADD_REG_PARAM</extracomment>
        <translation>Add Registration Parameter</translation>
    </message>
    <message id="DLG_SH_ADD_REG_PARAM_LABEL2364">
        <source>&amp;Parameter name:</source>
        <extracomment>dialog IDD_SH_ADD_REG_PARAM</extracomment>
        <translation>&amp;Parameter name:</translation>
    </message>
    <message id="DLG_SH_ADD_TO_EXCEPTIONS_TITLE">
        <source>Add to Exception Task</source>
        <extracomment>dialog IDD_SH_ADD_TO_EXCEPTIONS</extracomment>
        <translation>Add to Exception Task</translation>
    </message>
    <message id="DLG_SH_ADD_TO_EXCEPTIONS_LABEL2151">
        <source>&amp;Exception tasks:</source>
        <extracomment>dialog IDD_SH_ADD_TO_EXCEPTIONS</extracomment>
        <translation>&amp;Exception tasks:</translation>
    </message>
    <message id="DLG_SH_BATCH_FIND_DLG_TITLE">
        <source>Find in Documents</source>
        <extracomment>dialog IDD_SH_BATCH_FIND_DLG</extracomment>
        <translation>Find in Documents</translation>
    </message>
    <message id="DLG_SH_BATCH_FIND_DLG_PATTERN_LABEL">
        <source>Find &amp;what:</source>
        <extracomment>dialog IDD_SH_BATCH_FIND_DLG</extracomment>
        <translation>Find &amp;what:</translation>
    </message>
    <message id="DLG_SH_BATCH_FIND_DLG_MATCH_CASE">
        <source>Match &amp;case</source>
        <extracomment>dialog IDD_SH_BATCH_FIND_DLG</extracomment>
        <translation>Match &amp;case</translation>
    </message>
    <message id="DLG_SH_BATCH_FIND_DLG_DIRECTION_BOX">
        <source>Direction</source>
        <extracomment>dialog IDD_SH_BATCH_FIND_DLG</extracomment>
        <translation>Direction</translation>
    </message>
    <message id="DLG_SH_BATCH_FIND_DLG_UP_RADIO">
        <source>&amp;Up</source>
        <extracomment>dialog IDD_SH_BATCH_FIND_DLG</extracomment>
        <translation>&amp;Up</translation>
    </message>
    <message id="DLG_SH_BATCH_FIND_DLG_DOWN_RADIO">
        <source>&amp;Down</source>
        <extracomment>dialog IDD_SH_BATCH_FIND_DLG</extracomment>
        <translation>&amp;Down</translation>
    </message>
    <message id="DLG_SH_BATCH_FIND_DLG_FIND_BUTTON">
        <source>&amp;Find Next</source>
        <extracomment>dialog IDD_SH_BATCH_FIND_DLG</extracomment>
        <translation>&amp;Find Next</translation>
    </message>
    <message id="DLG_SH_BEGIN_WORK_DLG_TITLE">
        <source>Start Working</source>
        <extracomment>dialog IDD_SH_BEGIN_WORK_DLG</extracomment>
        <translation>Start Working</translation>
    </message>
    <message id="DLG_SH_BEGIN_WORK_DLG_RECENT_LABEL">
        <source>Open a &amp;recent project:</source>
        <extracomment>dialog IDD_SH_BEGIN_WORK_DLG</extracomment>
        <translation>Open a &amp;recent project:</translation>
    </message>
    <message id="DLG_SH_BEGIN_WORK_DLG_OPEN_FILE">
        <source>Open a project &amp;file...</source>
        <extracomment>dialog IDD_SH_BEGIN_WORK_DLG</extracomment>
        <translation>Open a project &amp;file...</translation>
    </message>
    <message id="DLG_SH_BEGIN_WORK_DLG_OPEN_SERVER">
        <source>Open a &amp;server project...</source>
        <extracomment>dialog IDD_SH_BEGIN_WORK_DLG</extracomment>
        <translation>Open a &amp;server project...</translation>
    </message>
    <message id="DLG_SH_BEGIN_WORK_DLG_NEW_PROJECT">
        <source>&amp;New project...</source>
        <extracomment>dialog IDD_SH_BEGIN_WORK_DLG</extracomment>
        <translation>&amp;New project...</translation>
    </message>
    <message id="DLG_SH_BEGIN_WORK_DLG_SHOW_AGAIN">
        <source>S&amp;how this dialog at start</source>
        <extracomment>dialog IDD_SH_BEGIN_WORK_DLG</extracomment>
        <translation>S&amp;how this dialog at start</translation>
    </message>
    <message id="DLG_SH_CHANGE_RESOLUTION_TITLE">
        <source>Image Resolution</source>
        <extracomment>dialog IDD_SH_CHANGE_RESOLUTION</extracomment>
        <translation>Image Resolution</translation>
    </message>
    <message id="DLG_SH_CHANGE_RESOLUTION_LABEL1622">
        <source>&amp;Resolution (dpi):</source>
        <extracomment>dialog IDD_SH_CHANGE_RESOLUTION</extracomment>
        <translation>&amp;Resolution (dpi):</translation>
    </message>
    <message id="DLG_SH_CUSTOMIZE_COLUMNS_TITLE">
        <source>Customize Columns</source>
        <extracomment>dialog IDD_SH_CUSTOMIZE_COLUMNS</extracomment>
        <translation>Customize Columns</translation>
    </message>
    <message id="DLG_SH_CUSTOMIZE_COLUMNS_COLUMNS_LABEL">
        <source>&amp;Columns to show, in order:</source>
        <extracomment>dialog IDD_SH_CUSTOMIZE_COLUMNS</extracomment>
        <translation>&amp;Columns to show, in order:</translation>
    </message>
    <message id="DLG_SH_CUSTOMIZE_COLUMNS_MOVE_UP_BUTTON">
        <source>Move &amp;Up</source>
        <extracomment>dialog IDD_SH_CUSTOMIZE_COLUMNS</extracomment>
        <translation>Move &amp;Up</translation>
    </message>
    <message id="DLG_SH_CUSTOMIZE_COLUMNS_MOVE_DOWN_BUTTON">
        <source>Move &amp;Down</source>
        <extracomment>dialog IDD_SH_CUSTOMIZE_COLUMNS</extracomment>
        <translation>Move &amp;Down</translation>
    </message>
    <message id="DLG_SH_CUSTOMIZE_COLUMNS_SHOW_BUTTON">
        <source>&amp;Show</source>
        <extracomment>dialog IDD_SH_CUSTOMIZE_COLUMNS</extracomment>
        <translation>&amp;Show</translation>
    </message>
    <message id="DLG_SH_CUSTOMIZE_COLUMNS_HIDE_BUTTON">
        <source>&amp;Hide</source>
        <extracomment>dialog IDD_SH_CUSTOMIZE_COLUMNS</extracomment>
        <translation>&amp;Hide</translation>
    </message>
    <message id="DLG_SH_CUSTOMIZE_COLUMNS_RESET_BUTTON">
        <source>&amp;Reset</source>
        <extracomment>dialog IDD_SH_CUSTOMIZE_COLUMNS</extracomment>
        <translation>&amp;Reset</translation>
    </message>
    <message id="DLG_SH_CUSTOMIZE_COLUMNS_WIDTH_LABEL">
        <source>&amp;Width of the selected column (pixels):</source>
        <extracomment>dialog IDD_SH_CUSTOMIZE_COLUMNS</extracomment>
        <translation>&amp;Width of the selected column (pixels):</translation>
    </message>
    <message id="DLG_SH_DETECT_CHECKMARK_GROUP_PARAMS_TITLE">
        <source>Find Checkmark Group</source>
        <extracomment>dialog IDD_SH_DETECT_CHECKMARK_GROUP_PARAMS</extracomment>
        <translation>Find Checkmark Group</translation>
    </message>
    <message id="DLG_SH_DETECT_CHECKMARK_GROUP_PARAMS_NAME_LABEL">
        <source>Group &amp;name:</source>
        <extracomment>dialog IDD_SH_DETECT_CHECKMARK_GROUP_PARAMS</extracomment>
        <translation>Group &amp;name:</translation>
    </message>
    <message id="DLG_SH_DETECT_CHECKMARK_GROUP_PARAMS_NAMES_FROM_CAPTIONS">
        <source>Name the check boxes after their &amp;captions</source>
        <extracomment>dialog IDD_SH_DETECT_CHECKMARK_GROUP_PARAMS</extracomment>
        <translation>Name the check boxes after their &amp;captions</translation>
    </message>
    <message id="DLG_SH_DETECT_CHECKMARK_GROUP_PARAMS_DEFAULT_NAMES">
        <source>Give the check boxes &amp;default names</source>
        <extracomment>dialog IDD_SH_DETECT_CHECKMARK_GROUP_PARAMS</extracomment>
        <translation>Give the check boxes &amp;default names</translation>
    </message>
    <message id="DLG_SH_ENTER_SERVER_PASSWORD_TITLE">
        <source>Log In to the Processing Server</source>
        <extracomment>dialog IDD_SH_ENTER_SERVER_PASSWORD</extracomment>
        <translation>Log In to the Processing Server</translation>
    </message>
    <message id="DLG_SH_ENTER_SERVER_PASSWORD_USER_LABEL">
        <source>&amp;User name:</source>
        <extracomment>dialog IDD_SH_ENTER_SERVER_PASSWORD</extracomment>
        <translation>&amp;User name:</translation>
    </message>
    <message id="DLG_SH_ENTER_SERVER_PASSWORD_PASSWORD_LABEL">
        <source>&amp;Password:</source>
        <extracomment>dialog IDD_SH_ENTER_SERVER_PASSWORD</extracomment>
        <translation>&amp;Password:</translation>
    </message>
    <message id="DLG_SH_EXPORT_FILE_EXISTS_TITLE">
        <source>File Exists</source>
        <extracomment>dialog IDD_SH_EXPORT_FILE_EXISTS</extracomment>
        <translation>File Exists</translation>
    </message>
    <message id="DLG_SH_EXPORT_FILE_EXISTS_APPLY_TO_ALL">
        <source>&amp;Do the same for the remaining files of this run</source>
        <extracomment>dialog IDD_SH_EXPORT_FILE_EXISTS</extracomment>
        <translation>&amp;Do the same for the remaining files of this run</translation>
    </message>
    <message id="DLG_SH_EXPORT_FILE_EXISTS_REPLACE_BUTTON">
        <source>&amp;Replace</source>
        <extracomment>dialog IDD_SH_EXPORT_FILE_EXISTS</extracomment>
        <translation>&amp;Replace</translation>
    </message>
    <message id="DLG_SH_EXPORT_FILE_EXISTS_SKIP_BUTTON">
        <source>&amp;Skip</source>
        <extracomment>dialog IDD_SH_EXPORT_FILE_EXISTS</extracomment>
        <translation>&amp;Skip</translation>
    </message>
    <message id="DLG_SH_EXPORT_FILE_EXISTS_KEEP_BOTH_BUTTON">
        <source>&amp;Keep Both</source>
        <extracomment>dialog IDD_SH_EXPORT_FILE_EXISTS</extracomment>
        <translation>&amp;Keep Both</translation>
    </message>
    <message id="DLG_SH_EXPORT_PROFILE_GENERAL_PAGE_TITLE">
        <source>Export Settings Wizard</source>
        <extracomment>dialog IDD_SH_EXPORT_PROFILE_GENERAL_PAGE</extracomment>
        <translation>Export Settings Wizard</translation>
    </message>
    <message id="DLG_SH_EXPORT_PROFILE_GENERAL_PAGE_LABEL0">
        <source>Export type:</source>
        <extracomment>dialog IDD_SH_EXPORT_PROFILE_GENERAL_PAGE</extracomment>
        <translation>Export type:</translation>
    </message>
    <message id="DLG_SH_EXPORT_PROFILE_GENERAL_PAGE_CRITICAL">
        <source>&amp;Critical: a document counts as exported only when this export succeeds</source>
        <extracomment>dialog IDD_SH_EXPORT_PROFILE_GENERAL_PAGE</extracomment>
        <translation>&amp;Critical: a document counts as exported only when this export succeeds</translation>
    </message>
    <message id="DLG_SH_EXPORT_PROFILE_GENERAL_PAGE_EXPORT_IMAGES">
        <source>Export page &amp;images</source>
        <extracomment>dialog IDD_SH_EXPORT_PROFILE_GENERAL_PAGE</extracomment>
        <translation>Export page &amp;images</translation>
    </message>
    <message id="DLG_SH_EXPORT_PROFILE_GENERAL_PAGE_CORRECT_DOCUMENTS">
        <source>Export &amp;correct documents</source>
        <extracomment>dialog IDD_SH_EXPORT_PROFILE_GENERAL_PAGE</extracomment>
        <translation>Export &amp;correct documents</translation>
    </message>
    <message id="DLG_SH_EXPORT_PROFILE_GENERAL_PAGE_ERRONEOUS_DOCUMENTS">
        <source>Export documents with e&amp;rrors</source>
        <extracomment>dialog IDD_SH_EXPORT_PROFILE_GENERAL_PAGE</extracomment>
        <translation>Export documents with e&amp;rrors</translation>
    </message>
    <message id="DLG_SH_EXPORT_SETTINGS_DIALOG_TITLE">
        <source>Export Settings</source>
        <extracomment>dialog IDD_SH_EXPORT_SETTINGS_DIALOG</extracomment>
        <translation>Export Settings</translation>
    </message>
    <message id="DLG_SH_FIELD_VERIFICATION_OPTIONS_TITLE">
        <source>Fonts and Colors</source>
        <extracomment>dialog IDD_SH_FIELD_VERIFICATION_OPTIONS</extracomment>
        <translation>Fonts and Colors</translation>
    </message>
    <message id="DLG_SH_FIELD_VERIFICATION_OPTIONS_LABEL1967">
        <source>&amp;Characters:</source>
        <extracomment>dialog IDD_SH_FIELD_VERIFICATION_OPTIONS</extracomment>
        <translation>&amp;Characters:</translation>
    </message>
    <message id="DLG_SH_FIELD_VERIFICATION_OPTIONS_LABEL1646">
        <source>&amp;Recognized text:</source>
        <extracomment>dialog IDD_SH_FIELD_VERIFICATION_OPTIONS</extracomment>
        <translation>&amp;Recognized text:</translation>
    </message>
    <message id="DLG_SH_FIELD_VERIFICATION_OPTIONS_LABEL1650">
        <source>&amp;Errors:</source>
        <extracomment>dialog IDD_SH_FIELD_VERIFICATION_OPTIONS</extracomment>
        <translation>&amp;Errors:</translation>
    </message>
    <message id="DLG_SH_FIELD_VERIFICATION_OPTIONS_LABEL1970">
        <source>C&amp;ontrast:</source>
        <extracomment>dialog IDD_SH_FIELD_VERIFICATION_OPTIONS</extracomment>
        <translation>C&amp;ontrast:</translation>
    </message>
    <message id="DLG_SH_FIELD_VERIFICATION_OPTIONS_LABEL1969">
        <source>&amp;Text:</source>
        <extracomment>dialog IDD_SH_FIELD_VERIFICATION_OPTIONS</extracomment>
        <translation>&amp;Text:</translation>
    </message>
    <message id="DLG_SH_FIELD_VERIFICATION_OPTIONS_LABEL1841">
        <source>&amp;Selected character:</source>
        <extracomment>dialog IDD_SH_FIELD_VERIFICATION_OPTIONS</extracomment>
        <translation>&amp;Selected character:</translation>
    </message>
    <message id="DLG_SH_FIELD_VERIFICATION_OPTIONS_LABEL1839">
        <source>&amp;Background:</source>
        <extracomment>dialog IDD_SH_FIELD_VERIFICATION_OPTIONS</extracomment>
        <translation>&amp;Background:</translation>
    </message>
    <message id="DLG_SH_FIELD_VERIFICATION_OPTIONS_LABEL1840">
        <source>Error te&amp;xt:</source>
        <extracomment>dialog IDD_SH_FIELD_VERIFICATION_OPTIONS</extracomment>
        <translation>Error te&amp;xt:</translation>
    </message>
    <message id="DLG_SH_FIND_PROCESS_TITLE">
        <source>Find in Documents</source>
        <extracomment>dialog IDD_SH_FIND_PROCESS</extracomment>
        <translation>Find in Documents</translation>
    </message>
    <message id="DLG_SH_FIND_REPLACE_TITLE">
        <source>Find and Replace</source>
        <extracomment>dialog IDD_SH_FIND_REPLACE</extracomment>
        <translation>Find and Replace</translation>
    </message>
    <message id="DLG_SH_FIND_REPLACE_FIND_LABEL">
        <source>Fi&amp;nd what:</source>
        <extracomment>dialog IDD_SH_FIND_REPLACE</extracomment>
        <translation>Fi&amp;nd what:</translation>
    </message>
    <message id="DLG_SH_FIND_REPLACE_REPLACE_LABEL">
        <source>Re&amp;place with:</source>
        <extracomment>dialog IDD_SH_FIND_REPLACE</extracomment>
        <translation>Re&amp;place with:</translation>
    </message>
    <message id="DLG_SH_FIND_REPLACE_MATCH_CASE_CHECK">
        <source>Match &amp;case</source>
        <extracomment>dialog IDD_SH_FIND_REPLACE</extracomment>
        <translation>Match &amp;case</translation>
    </message>
    <message id="DLG_SH_FIND_REPLACE_WHOLE_WORD_CHECK">
        <source>Match &amp;whole word only</source>
        <extracomment>dialog IDD_SH_FIND_REPLACE</extracomment>
        <translation>Match &amp;whole word only</translation>
    </message>
    <message id="DLG_SH_FIND_REPLACE_SEARCH_DOWN_CHECK">
        <source>Search &amp;down</source>
        <extracomment>dialog IDD_SH_FIND_REPLACE</extracomment>
        <translation>Search &amp;down</translation>
    </message>
    <message id="DLG_SH_FIND_REPLACE_FIND_NEXT_BUTTON">
        <source>&amp;Find Next</source>
        <extracomment>dialog IDD_SH_FIND_REPLACE</extracomment>
        <translation>&amp;Find Next</translation>
    </message>
    <message id="DLG_SH_FIND_REPLACE_REPLACE_BUTTON">
        <source>&amp;Replace</source>
        <extracomment>dialog IDD_SH_FIND_REPLACE</extracomment>
        <translation>&amp;Replace</translation>
    </message>
    <message id="DLG_SH_FIND_REPLACE_REPLACE_ALL_BUTTON">
        <source>Replace &amp;All</source>
        <extracomment>dialog IDD_SH_FIND_REPLACE</extracomment>
        <translation>Replace &amp;All</translation>
    </message>
    <message id="DLG_SH_GROUP_VERIFICATION_OPTIONS_TITLE">
        <source>Colors</source>
        <extracomment>dialog IDD_SH_GROUP_VERIFICATION_OPTIONS</extracomment>
        <translation>Colors</translation>
    </message>
    <message id="DLG_SH_GROUP_VERIFICATION_OPTIONS_LABEL2157">
        <source>&amp;Not yet verified:</source>
        <extracomment>dialog IDD_SH_GROUP_VERIFICATION_OPTIONS</extracomment>
        <translation>&amp;Not yet verified:</translation>
    </message>
    <message id="DLG_SH_GROUP_VERIFICATION_OPTIONS_LABEL2156">
        <source>&amp;Rejected:</source>
        <extracomment>dialog IDD_SH_GROUP_VERIFICATION_OPTIONS</extracomment>
        <translation>&amp;Rejected:</translation>
    </message>
    <message id="DLG_SH_GROUP_VERIFICATION_OPTIONS_LABEL2155">
        <source>&amp;Confirmed:</source>
        <extracomment>dialog IDD_SH_GROUP_VERIFICATION_OPTIONS</extracomment>
        <translation>&amp;Confirmed:</translation>
    </message>
    <message id="DLG_SH_GROUP_VERIFICATION_OPTIONS_LABEL2154">
        <source>&amp;Deleted:</source>
        <extracomment>dialog IDD_SH_GROUP_VERIFICATION_OPTIONS</extracomment>
        <translation>&amp;Deleted:</translation>
    </message>
    <message id="DLG_SH_GROUP_VERIFICATION_OPTIONS_LABEL1842">
        <source>&amp;Background:</source>
        <extracomment>dialog IDD_SH_GROUP_VERIFICATION_OPTIONS</extracomment>
        <translation>&amp;Background:</translation>
    </message>
    <message id="DLG_SH_NEW_REG_PROPERTY_COLUMN_TITLE">
        <source>Registration Parameter Column</source>
        <extracomment>dialog IDD_SH_NEW_REG_PROPERTY_COLUMN</extracomment>
        <translation>Registration Parameter Column</translation>
    </message>
    <message id="DLG_SH_NEW_REG_PROPERTY_COLUMN_TITLE_LABEL">
        <source>&amp;Title:</source>
        <extracomment>dialog IDD_SH_NEW_REG_PROPERTY_COLUMN</extracomment>
        <translation>&amp;Title:</translation>
    </message>
    <message id="DLG_SH_NEW_REG_PROPERTY_COLUMN_PARAMETERS_LABEL">
        <source>&amp;Parameters:</source>
        <extracomment>dialog IDD_SH_NEW_REG_PROPERTY_COLUMN</extracomment>
        <translation>&amp;Parameters:</translation>
    </message>
    <message id="DLG_SH_NEW_REG_PROPERTY_COLUMN_ALIGNMENT_LABEL">
        <source>A&amp;lignment:</source>
        <extracomment>dialog IDD_SH_NEW_REG_PROPERTY_COLUMN</extracomment>
        <translation>A&amp;lignment:</translation>
    </message>
    <message id="DLG_SH_NEW_SUPER_GRID_COLUMN_TITLE">
        <source>Field Column</source>
        <extracomment>dialog IDD_SH_NEW_SUPER_GRID_COLUMN</extracomment>
        <translation>Field Column</translation>
    </message>
    <message id="DLG_SH_NEW_SUPER_GRID_COLUMN_TITLE_LABEL">
        <source>&amp;Title:</source>
        <extracomment>dialog IDD_SH_NEW_SUPER_GRID_COLUMN</extracomment>
        <translation>&amp;Title:</translation>
    </message>
    <message id="DLG_SH_NEW_SUPER_GRID_COLUMN_FIELDS_RADIO">
        <source>Show the values of these &amp;fields:</source>
        <extracomment>dialog IDD_SH_NEW_SUPER_GRID_COLUMN</extracomment>
        <translation>Show the values of these &amp;fields:</translation>
    </message>
    <message id="DLG_SH_NEW_SUPER_GRID_COLUMN_TEXT_RADIO">
        <source>Show the value of this &amp;registration parameter:</source>
        <extracomment>dialog IDD_SH_NEW_SUPER_GRID_COLUMN</extracomment>
        <translation>Show the value of this &amp;registration parameter:</translation>
    </message>
    <message id="DLG_SH_NEW_SUPER_GRID_COLUMN_ALIGNMENT_LABEL">
        <source>A&amp;lignment:</source>
        <extracomment>dialog IDD_SH_NEW_SUPER_GRID_COLUMN</extracomment>
        <translation>A&amp;lignment:</translation>
    </message>
    <message id="DLG_SH_OPTIONS_RECOGNITION_ADVANCED_TITLE">
        <source>Advanced Page Analysis</source>
        <extracomment>dialog IDD_SH_OPTIONS_RECOGNITION_ADVANCED</extracomment>
        <translation>Advanced Page Analysis</translation>
    </message>
    <message id="DLG_SH_OPTIONS_RECOGNITION_ADVANCED_LABEL1303">
        <source>&amp;Scan direction:</source>
        <extracomment>dialog IDD_SH_OPTIONS_RECOGNITION_ADVANCED</extracomment>
        <translation>&amp;Scan direction:</translation>
    </message>
    <message id="DLG_SH_OPTIONS_RECOGNITION_ADVANCED_CTL1298">
        <source>&amp;Analyze the page layout with these values (0 to 99):</source>
        <extracomment>dialog IDD_SH_OPTIONS_RECOGNITION_ADVANCED</extracomment>
        <translation>&amp;Analyze the page layout with these values (0 to 99):</translation>
    </message>
    <message id="DLG_SH_OPTIONS_RECOGNITION_ADVANCED_LABEL1299">
        <source>Largest gap between the characters of a &amp;word:</source>
        <extracomment>dialog IDD_SH_OPTIONS_RECOGNITION_ADVANCED</extracomment>
        <translation>Largest gap between the characters of a &amp;word:</translation>
    </message>
    <message id="DLG_SH_OPTIONS_RECOGNITION_ADVANCED_LABEL1300">
        <source>Largest gap between the words of a &amp;line:</source>
        <extracomment>dialog IDD_SH_OPTIONS_RECOGNITION_ADVANCED</extracomment>
        <translation>Largest gap between the words of a &amp;line:</translation>
    </message>
    <message id="DLG_SH_OPTIONS_RECOGNITION_ADVANCED_LABEL1301">
        <source>Largest gap between the lines of a &amp;block:</source>
        <extracomment>dialog IDD_SH_OPTIONS_RECOGNITION_ADVANCED</extracomment>
        <translation>Largest gap between the lines of a &amp;block:</translation>
    </message>
    <message id="DLG_SH_OPTIONS_RECOGNITION_ADVANCED_LABEL1302">
        <source>Smallest &amp;height of a block:</source>
        <extracomment>dialog IDD_SH_OPTIONS_RECOGNITION_ADVANCED</extracomment>
        <translation>Smallest &amp;height of a block:</translation>
    </message>
    <message id="DLG_SH_OPTIONS_RECOGNITION_ADVANCED_CTL1304">
        <source>&amp;Defaults</source>
        <extracomment>dialog IDD_SH_OPTIONS_RECOGNITION_ADVANCED</extracomment>
        <translation>&amp;Defaults</translation>
    </message>
    <message id="DLG_SH_PASSWORD_TITLE">
        <source>Project password</source>
        <extracomment>dialog IDD_SH_PASSWORD</extracomment>
        <translation>Project password</translation>
    </message>
    <message id="DLG_SH_PASSWORD_PROMPT_LABEL">
        <source>&amp;Password:</source>
        <extracomment>dialog IDD_SH_PASSWORD</extracomment>
        <translation>&amp;Password:</translation>
    </message>
    <message id="DLG_SH_PROCESS_TITLE">
        <source>Processing</source>
        <extracomment>dialog IDD_SH_PROCESS</extracomment>
        <translation>Processing</translation>
    </message>
    <message id="DLG_SH_PROCESS_DETAILS_BUTTON">
        <source>Details &gt;&gt;</source>
        <extracomment>dialog IDD_SH_PROCESS</extracomment>
        <translation>Details &gt;&gt;</translation>
    </message>
    <message id="DLG_SH_PROP_BATCH_GENERAL_TITLE">
        <source>General</source>
        <extracomment>dialog IDD_SH_PROP_BATCH_GENERAL</extracomment>
        <translation>General</translation>
    </message>
    <message id="DLG_SH_PROP_BATCH_GENERAL_LABEL1094">
        <source>&amp;Name:</source>
        <extracomment>dialog IDD_SH_PROP_BATCH_GENERAL</extracomment>
        <translation>&amp;Name:</translation>
    </message>
    <message id="DLG_SH_PROP_BATCH_GENERAL_LABEL2128">
        <source>Batch type:</source>
        <extracomment>dialog IDD_SH_PROP_BATCH_GENERAL</extracomment>
        <translation>Batch type:</translation>
    </message>
    <message id="DLG_SH_PROP_BATCH_GENERAL_LABEL2259">
        <source>Priority:</source>
        <extracomment>dialog IDD_SH_PROP_BATCH_GENERAL</extracomment>
        <translation>Priority:</translation>
    </message>
    <message id="DLG_SH_PROP_BATCH_GENERAL_LABEL1079">
        <source>Contents:</source>
        <extracomment>dialog IDD_SH_PROP_BATCH_GENERAL</extracomment>
        <translation>Contents:</translation>
    </message>
    <message id="DLG_SH_PROP_BATCH_GENERAL_COMMENT_LABEL">
        <source>&amp;Comment:</source>
        <extracomment>dialog IDD_SH_PROP_BATCH_GENERAL</extracomment>
        <translation>&amp;Comment:</translation>
    </message>
    <message id="DLG_SH_PROP_BATCH_PROCESSING_TITLE">
        <source>Processing</source>
        <extracomment>dialog IDD_SH_PROP_BATCH_PROCESSING</extracomment>
        <translation>Processing</translation>
    </message>
    <message id="DLG_SH_PROP_BATCH_PROCESSING_LABEL1596">
        <source>Assembled documents:</source>
        <extracomment>dialog IDD_SH_PROP_BATCH_PROCESSING</extracomment>
        <translation>Assembled documents:</translation>
    </message>
    <message id="DLG_SH_PROP_BATCH_PROCESSING_LABEL1597">
        <source>Read documents:</source>
        <extracomment>dialog IDD_SH_PROP_BATCH_PROCESSING</extracomment>
        <translation>Read documents:</translation>
    </message>
    <message id="DLG_SH_PROP_BATCH_PROCESSING_LABEL1599">
        <source>Verified documents:</source>
        <extracomment>dialog IDD_SH_PROP_BATCH_PROCESSING</extracomment>
        <translation>Verified documents:</translation>
    </message>
    <message id="DLG_SH_PROP_BATCH_PROCESSING_LABEL1601">
        <source>Exported documents:</source>
        <extracomment>dialog IDD_SH_PROP_BATCH_PROCESSING</extracomment>
        <translation>Exported documents:</translation>
    </message>
    <message id="DLG_SH_PROP_BATCH_PROCESSING_LABEL1603">
        <source>Recognized characters:</source>
        <extracomment>dialog IDD_SH_PROP_BATCH_PROCESSING</extracomment>
        <translation>Recognized characters:</translation>
    </message>
    <message id="DLG_SH_PROP_BATCH_PROCESSING_LABEL1604">
        <source>Uncertain characters:</source>
        <extracomment>dialog IDD_SH_PROP_BATCH_PROCESSING</extracomment>
        <translation>Uncertain characters:</translation>
    </message>
    <message id="DLG_SH_PROP_BATCH_PROCESSING_LABEL1606">
        <source>Characters for verification:</source>
        <extracomment>dialog IDD_SH_PROP_BATCH_PROCESSING</extracomment>
        <translation>Characters for verification:</translation>
    </message>
    <message id="DLG_SH_PROP_BATCH_PROCESSING_LIST_LABEL">
        <source>Messages:</source>
        <extracomment>dialog IDD_SH_PROP_BATCH_PROCESSING</extracomment>
        <translation>Messages:</translation>
    </message>
    <message id="DLG_SH_PROP_BATCH_REG_PARAMS_TITLE">
        <source>Registration Parameters</source>
        <extracomment>dialog IDD_SH_PROP_BATCH_REG_PARAMS</extracomment>
        <translation>Registration Parameters</translation>
    </message>
    <message id="DLG_SH_PROP_BATCH_REG_PARAMS_BUTTON2358">
        <source>&amp;Add...</source>
        <extracomment>dialog IDD_SH_PROP_BATCH_REG_PARAMS</extracomment>
        <translation>&amp;Add...</translation>
    </message>
    <message id="DLG_SH_PROP_BATCH_REG_PARAMS_BUTTON2310">
        <source>&amp;Delete</source>
        <extracomment>dialog IDD_SH_PROP_BATCH_REG_PARAMS</extracomment>
        <translation>&amp;Delete</translation>
    </message>
    <message id="DLG_SH_PROP_BATCH_TYPE_IMAGE_PROCESSING_PAGE_TITLE">
        <source>Image Preprocessing</source>
        <extracomment>dialog IDD_SH_PROP_BATCH_TYPE_IMAGE_PROCESSING_PAGE</extracomment>
        <translation>Image Preprocessing</translation>
    </message>
    <message id="DLG_SH_PROP_BATCH_TYPE_IMAGE_PROCESSING_PAGE_SEPARATION_GROUP">
        <source>Documents</source>
        <extracomment>dialog IDD_SH_PROP_BATCH_TYPE_IMAGE_PROCESSING_PAGE</extracomment>
        <translation>Documents</translation>
    </message>
    <message id="DLG_SH_PROP_BATCH_TYPE_IMAGE_PROCESSING_PAGE_CTL1909">
        <source>A document for each &amp;file</source>
        <extracomment>dialog IDD_SH_PROP_BATCH_TYPE_IMAGE_PROCESSING_PAGE</extracomment>
        <translation>A document for each &amp;file</translation>
    </message>
    <message id="DLG_SH_PROP_BATCH_TYPE_IMAGE_PROCESSING_PAGE_CTL1910">
        <source>A document for each &amp;page</source>
        <extracomment>dialog IDD_SH_PROP_BATCH_TYPE_IMAGE_PROCESSING_PAGE</extracomment>
        <translation>A document for each &amp;page</translation>
    </message>
    <message id="DLG_SH_PROP_BATCH_TYPE_IMAGE_PROCESSING_PAGE_CTL1823">
        <source>Documents &amp;separated by</source>
        <extracomment>dialog IDD_SH_PROP_BATCH_TYPE_IMAGE_PROCESSING_PAGE</extracomment>
        <translation>Documents &amp;separated by</translation>
    </message>
    <message id="DLG_SH_PROP_BATCH_TYPE_IMAGE_PROCESSING_PAGE_CTL2012">
        <source>&amp;Keep the separator pages</source>
        <extracomment>dialog IDD_SH_PROP_BATCH_TYPE_IMAGE_PROCESSING_PAGE</extracomment>
        <translation>&amp;Keep the separator pages</translation>
    </message>
    <message id="DLG_SH_PROP_BATCH_TYPE_IMAGE_PROCESSING_PAGE_PREPROCESSING_GROUP">
        <source>Preprocessing</source>
        <extracomment>dialog IDD_SH_PROP_BATCH_TYPE_IMAGE_PROCESSING_PAGE</extracomment>
        <translation>Preprocessing</translation>
    </message>
    <message id="DLG_SH_PROP_BATCH_TYPE_IMAGE_PROCESSING_PAGE_CTL1494">
        <source>&amp;Turn the pages</source>
        <extracomment>dialog IDD_SH_PROP_BATCH_TYPE_IMAGE_PROCESSING_PAGE</extracomment>
        <translation>&amp;Turn the pages</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_GENERAL_TITLE">
        <source>General</source>
        <extracomment>dialog IDD_SH_PROP_DOCUMENT_GENERAL</extracomment>
        <translation>General</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_GENERAL_LABEL1586">
        <source>Number:</source>
        <extracomment>dialog IDD_SH_PROP_DOCUMENT_GENERAL</extracomment>
        <translation>Number:</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_GENERAL_LABEL2262">
        <source>Identifier:</source>
        <extracomment>dialog IDD_SH_PROP_DOCUMENT_GENERAL</extracomment>
        <translation>Identifier:</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_GENERAL_LABEL1587">
        <source>Document definition:</source>
        <extracomment>dialog IDD_SH_PROP_DOCUMENT_GENERAL</extracomment>
        <translation>Document definition:</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_GENERAL_LABEL1589">
        <source>Pages:</source>
        <extracomment>dialog IDD_SH_PROP_DOCUMENT_GENERAL</extracomment>
        <translation>Pages:</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_GENERAL_LABEL1590">
        <source>Opened by:</source>
        <extracomment>dialog IDD_SH_PROP_DOCUMENT_GENERAL</extracomment>
        <translation>Opened by:</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_GENERAL_LABEL1592">
        <source>Modified by:</source>
        <extracomment>dialog IDD_SH_PROP_DOCUMENT_GENERAL</extracomment>
        <translation>Modified by:</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_GENERAL_COMMENT_LABEL">
        <source>&amp;Comment:</source>
        <extracomment>dialog IDD_SH_PROP_DOCUMENT_GENERAL</extracomment>
        <translation>&amp;Comment:</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_PROCESSING_TITLE">
        <source>Processing</source>
        <extracomment>dialog IDD_SH_PROP_DOCUMENT_PROCESSING</extracomment>
        <translation>Processing</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_PROCESSING_LABEL1085">
        <source>Assembled:</source>
        <extracomment>dialog IDD_SH_PROP_DOCUMENT_PROCESSING</extracomment>
        <translation>Assembled:</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_PROCESSING_LABEL1087">
        <source>Recognized:</source>
        <extracomment>dialog IDD_SH_PROP_DOCUMENT_PROCESSING</extracomment>
        <translation>Recognized:</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_PROCESSING_LABEL1089">
        <source>First stage:</source>
        <extracomment>dialog IDD_SH_PROP_DOCUMENT_PROCESSING</extracomment>
        <translation>First stage:</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_PROCESSING_LABEL1090">
        <source>Second stage:</source>
        <extracomment>dialog IDD_SH_PROP_DOCUMENT_PROCESSING</extracomment>
        <translation>Second stage:</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_PROCESSING_LABEL1094">
        <source>Notes:</source>
        <extracomment>dialog IDD_SH_PROP_DOCUMENT_PROCESSING</extracomment>
        <translation>Notes:</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_PROCESSING_LABEL1091">
        <source>Recognized characters:</source>
        <extracomment>dialog IDD_SH_PROP_DOCUMENT_PROCESSING</extracomment>
        <translation>Recognized characters:</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_PROCESSING_LABEL1092">
        <source>Uncertain characters:</source>
        <extracomment>dialog IDD_SH_PROP_DOCUMENT_PROCESSING</extracomment>
        <translation>Uncertain characters:</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_PROCESSING_LABEL1093">
        <source>Characters for verification:</source>
        <extracomment>dialog IDD_SH_PROP_DOCUMENT_PROCESSING</extracomment>
        <translation>Characters for verification:</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_PROCESSING_LIST_LABEL">
        <source>Messages:</source>
        <extracomment>dialog IDD_SH_PROP_DOCUMENT_PROCESSING</extracomment>
        <translation>Messages:</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_REG_PARAMS_TITLE">
        <source>Registration Parameters</source>
        <extracomment>dialog IDD_SH_PROP_DOCUMENT_REG_PARAMS</extracomment>
        <translation>Registration Parameters</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_REG_PARAMS_BUTTON2358">
        <source>&amp;Add...</source>
        <extracomment>dialog IDD_SH_PROP_DOCUMENT_REG_PARAMS</extracomment>
        <translation>&amp;Add...</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_REG_PARAMS_BUTTON2310">
        <source>&amp;Delete</source>
        <extracomment>dialog IDD_SH_PROP_DOCUMENT_REG_PARAMS</extracomment>
        <translation>&amp;Delete</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_EXPORT_TITLE">
        <source>Export</source>
        <extracomment>dialog IDD_SH_PROP_DOCUMENT_TEMPLATE_EXPORT</extracomment>
        <translation>Export</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_EXPORT_PROFILES_LABEL">
        <source>Export profiles:</source>
        <extracomment>dialog IDD_SH_PROP_DOCUMENT_TEMPLATE_EXPORT</extracomment>
        <translation>Export profiles:</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_EXPORT_ADD_PROFILE">
        <source>&amp;Add...</source>
        <extracomment>dialog IDD_SH_PROP_DOCUMENT_TEMPLATE_EXPORT</extracomment>
        <translation>&amp;Add...</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_EXPORT_EDIT_PROFILE">
        <source>&amp;Edit...</source>
        <extracomment>dialog IDD_SH_PROP_DOCUMENT_TEMPLATE_EXPORT</extracomment>
        <translation>&amp;Edit...</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_EXPORT_DELETE_PROFILE">
        <source>&amp;Delete</source>
        <extracomment>dialog IDD_SH_PROP_DOCUMENT_TEMPLATE_EXPORT</extracomment>
        <translation>&amp;Delete</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_EXPORT_SETTINGS_LABEL">
        <source>Settings of the selected profile:</source>
        <extracomment>dialog IDD_SH_PROP_DOCUMENT_TEMPLATE_EXPORT</extracomment>
        <translation>Settings of the selected profile:</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_EXPORT_EXPORT_FLAG">
        <source>E&amp;xport the documents of this definition</source>
        <extracomment>dialog IDD_SH_PROP_DOCUMENT_TEMPLATE_EXPORT</extracomment>
        <translation>E&amp;xport the documents of this definition</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_EXPORT_NOT_SELECTED_MESSAGE">
        <source>Select an export profile to see its settings.</source>
        <extracomment>dialog IDD_SH_PROP_DOCUMENT_TEMPLATE_EXPORT_NOT_SELECTED</extracomment>
        <translation>Select an export profile to see its settings.</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_RECOGNITION_TITLE">
        <source>Recognition</source>
        <extracomment>dialog IDD_SH_PROP_DOCUMENT_TEMPLATE_RECOGNITION</extracomment>
        <translation>Recognition</translation>
    </message>
    <message id="DLG_SH_PROP_EMPTY_TITLE">
        <source>General</source>
        <extracomment>dialog IDD_SH_PROP_EMPTY</extracomment>
        <translation>General</translation>
    </message>
    <message id="DLG_SH_PROP_EMPTY_EMPTY_TEXT">
        <source>Select an object to see its properties.</source>
        <extracomment>dialog IDD_SH_PROP_EMPTY</extracomment>
        <translation>Select an object to see its properties.</translation>
    </message>
    <message id="DLG_SH_PROP_PAGE_GENERAL_TITLE">
        <source>General</source>
        <extracomment>dialog IDD_SH_PROP_PAGE_GENERAL</extracomment>
        <translation>General</translation>
    </message>
    <message id="DLG_SH_PROP_PAGE_GENERAL_LABEL1596">
        <source>Name:</source>
        <extracomment>dialog IDD_SH_PROP_PAGE_GENERAL</extracomment>
        <translation>Name:</translation>
    </message>
    <message id="DLG_SH_PROP_PAGE_GENERAL_LABEL1088">
        <source>Image source:</source>
        <extracomment>dialog IDD_SH_PROP_PAGE_GENERAL</extracomment>
        <translation>Image source:</translation>
    </message>
    <message id="DLG_SH_PROP_PAGE_GENERAL_LABEL1084">
        <source>Document:</source>
        <extracomment>dialog IDD_SH_PROP_PAGE_GENERAL</extracomment>
        <translation>Document:</translation>
    </message>
    <message id="DLG_SH_PROP_PAGE_GENERAL_LABEL2266">
        <source>Resolution:</source>
        <extracomment>dialog IDD_SH_PROP_PAGE_GENERAL</extracomment>
        <translation>Resolution:</translation>
    </message>
    <message id="DLG_SH_PROP_PAGE_GENERAL_LABEL2263">
        <source>Size:</source>
        <extracomment>dialog IDD_SH_PROP_PAGE_GENERAL</extracomment>
        <translation>Size:</translation>
    </message>
    <message id="DLG_SH_PROP_PAGE_GENERAL_LABEL2264">
        <source>Printed size:</source>
        <extracomment>dialog IDD_SH_PROP_PAGE_GENERAL</extracomment>
        <translation>Printed size:</translation>
    </message>
    <message id="DLG_SH_PROP_PAGE_GENERAL_LABEL2267">
        <source>Color type:</source>
        <extracomment>dialog IDD_SH_PROP_PAGE_GENERAL</extracomment>
        <translation>Color type:</translation>
    </message>
    <message id="DLG_SH_PROP_PAGE_GENERAL_LABEL1086">
        <source>Document modified by:</source>
        <extracomment>dialog IDD_SH_PROP_PAGE_GENERAL</extracomment>
        <translation>Document modified by:</translation>
    </message>
    <message id="DLG_SH_PROP_PAGE_GENERAL_COMMENT_LABEL">
        <source>&amp;Comment:</source>
        <extracomment>dialog IDD_SH_PROP_PAGE_GENERAL</extracomment>
        <translation>&amp;Comment:</translation>
    </message>
    <message id="DLG_SH_PROP_PAGE_PROCESSING_TITLE">
        <source>Processing</source>
        <extracomment>dialog IDD_SH_PROP_PAGE_PROCESSING</extracomment>
        <translation>Processing</translation>
    </message>
    <message id="DLG_SH_PROP_PAGE_PROCESSING_LABEL1076">
        <source>Document processed:</source>
        <extracomment>dialog IDD_SH_PROP_PAGE_PROCESSING</extracomment>
        <translation>Document processed:</translation>
    </message>
    <message id="DLG_SH_PROP_PAGE_PROCESSING_LABEL1605">
        <source>Recognized:</source>
        <extracomment>dialog IDD_SH_PROP_PAGE_PROCESSING</extracomment>
        <translation>Recognized:</translation>
    </message>
    <message id="DLG_SH_PROP_PAGE_PROCESSING_LABEL1077">
        <source>Matched to a page layout:</source>
        <extracomment>dialog IDD_SH_PROP_PAGE_PROCESSING</extracomment>
        <translation>Matched to a page layout:</translation>
    </message>
    <message id="DLG_SH_PROP_PAGE_PROCESSING_LABEL1608">
        <source>Recognized characters:</source>
        <extracomment>dialog IDD_SH_PROP_PAGE_PROCESSING</extracomment>
        <translation>Recognized characters:</translation>
    </message>
    <message id="DLG_SH_PROP_PAGE_PROCESSING_LABEL1609">
        <source>Uncertain characters:</source>
        <extracomment>dialog IDD_SH_PROP_PAGE_PROCESSING</extracomment>
        <translation>Uncertain characters:</translation>
    </message>
    <message id="DLG_SH_PROP_PAGE_PROCESSING_LABEL1610">
        <source>Characters for verification:</source>
        <extracomment>dialog IDD_SH_PROP_PAGE_PROCESSING</extracomment>
        <translation>Characters for verification:</translation>
    </message>
    <message id="DLG_SH_PROP_PAGE_PROCESSING_LIST_LABEL">
        <source>Messages:</source>
        <extracomment>dialog IDD_SH_PROP_PAGE_PROCESSING</extracomment>
        <translation>Messages:</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_EXPORT_TITLE">
        <source>Export</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_EXPORT</extracomment>
        <translation>Export</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_EXPORT_PRIMARY_GROUP">
        <source>Export of the project's batches</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_EXPORT</extracomment>
        <translation>Export of the project's batches</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_EXPORT_SETTINGS">
        <source>&amp;Settings...</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_EXPORT</extracomment>
        <translation>&amp;Settings...</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_EXPORT_UNRECOGNIZED">
        <source>Export the images of &amp;unrecognized documents</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_EXPORT</extracomment>
        <translation>Export the images of &amp;unrecognized documents</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_EXPORT_UNRECOGNIZED_SETTINGS">
        <source>Se&amp;ttings...</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_EXPORT</extracomment>
        <translation>Se&amp;ttings...</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_EXPORT_POST_EXPORT">
        <source>Run a script &amp;after the export</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_EXPORT</extracomment>
        <translation>Run a script &amp;after the export</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_EXPORT_EDIT_SCRIPT">
        <source>Edit S&amp;cript...</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_EXPORT</extracomment>
        <translation>Edit S&amp;cript...</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_BATCHCHECK_TITLE">
        <source>Batch Check</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_BATCHCHECK</extracomment>
        <translation>Batch Check</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_BATCHCHECK_EXPLANATION">
        <source>Before a batch is exported, its batch check script can look at the whole batch and stop the export.</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_BATCHCHECK</extracomment>
        <translation>Before a batch is exported, its batch check script can look at the whole batch and stop the export.</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_BATCHCHECK_BATCH_CHECK">
        <source>&amp;Check batches with the script</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_BATCHCHECK</extracomment>
        <translation>&amp;Check batches with the script</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_BATCHCHECK_EDIT_SCRIPT">
        <source>Edit &amp;Script...</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_BATCHCHECK</extracomment>
        <translation>Edit &amp;Script...</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_GENERAL_TITLE">
        <source>General</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_GENERAL</extracomment>
        <translation>General</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_GENERAL_LABEL1611">
        <source>&amp;Name:</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_GENERAL</extracomment>
        <translation>&amp;Name:</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_GENERAL_LABEL1367">
        <source>Location:</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_GENERAL</extracomment>
        <translation>Location:</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_GENERAL_LABEL1613">
        <source>&amp;Description:</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_GENERAL</extracomment>
        <translation>&amp;Description:</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_GENERAL_LABEL2092">
        <source>&amp;Comment:</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_GENERAL</extracomment>
        <translation>&amp;Comment:</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_GENERAL_LABEL2374">
        <source>Stored image &amp;quality:</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_GENERAL</extracomment>
        <translation>Stored image &amp;quality:</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_RECOGNITION_TITLE">
        <source>Recognition</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_RECOGNITION</extracomment>
        <translation>Recognition</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_RECOGNITION_CLASSIFICATION_GROUP">
        <source>Classification tree</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_RECOGNITION</extracomment>
        <translation>Classification tree</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_RECOGNITION_LABEL2195">
        <source>Name:</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_RECOGNITION</extracomment>
        <translation>Name:</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_RECOGNITION_LABEL2196">
        <source>Description:</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_RECOGNITION</extracomment>
        <translation>Description:</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_RECOGNITION_LABEL2197">
        <source>Classes:</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_RECOGNITION</extracomment>
        <translation>Classes:</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_RECOGNITION_CTL2083">
        <source>&amp;Load...</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_RECOGNITION</extracomment>
        <translation>&amp;Load...</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_RECOGNITION_CTL2151">
        <source>C&amp;lear</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_RECOGNITION</extracomment>
        <translation>C&amp;lear</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_RECOGNITION_CTL2080">
        <source>&amp;Recognize pages</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_RECOGNITION</extracomment>
        <translation>&amp;Recognize pages</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_RECOGNITION_CTL2152">
        <source>&amp;Empty pages...</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_RECOGNITION</extracomment>
        <translation>&amp;Empty pages...</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_WORKFLOW_TITLE">
        <source>Workflow</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_WORKFLOW</extracomment>
        <translation>Workflow</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_WORKFLOW_MODE_LABEL">
        <source>&amp;Mode:</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_WORKFLOW</extracomment>
        <translation>&amp;Mode:</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_WORKFLOW_STAGES_LABEL">
        <source>Stages the batches go through on the processing server:</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_WORKFLOW</extracomment>
        <translation>Stages the batches go through on the processing server:</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_WORKFLOW_STAGE1">
        <source>Batch &amp;assembly</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_WORKFLOW</extracomment>
        <translation>Batch &amp;assembly</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_WORKFLOW_STAGE2">
        <source>&amp;Verification</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_WORKFLOW</extracomment>
        <translation>&amp;Verification</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_WORKFLOW_STAGE3">
        <source>Va&amp;lidation</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_WORKFLOW</extracomment>
        <translation>Va&amp;lidation</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_WORKFLOW_STAGE4">
        <source>E&amp;xport confirmation</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_WORKFLOW</extracomment>
        <translation>E&amp;xport confirmation</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_WORKFLOW_BATCH_CHECK_STAGE">
        <source>&amp;Batch check</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_WORKFLOW</extracomment>
        <translation>&amp;Batch check</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_WORKFLOW_FIRST_OPTION">
        <source>Verify only documents with &amp;uncertain characters</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_WORKFLOW</extracomment>
        <translation>Verify only documents with &amp;uncertain characters</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_WORKFLOW_NUMBER_SWITCH">
        <source>Verify a &amp;sample of the documents:</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_WORKFLOW</extracomment>
        <translation>Verify a &amp;sample of the documents:</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_WORKFLOW_NUMBER_LABEL">
        <source>% (0 to 100)</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_WORKFLOW</extracomment>
        <translation>% (0 to 100)</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_WORKFLOW_THIRD_OPTION">
        <source>Hold batches with &amp;errors back from export</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_WORKFLOW</extracomment>
        <translation>Hold batches with &amp;errors back from export</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_WORKFLOW_IN_STAND_ALONE_TITLE">
        <source>Workflow</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_WORKFLOW_IN_STAND_ALONE</extracomment>
        <translation>Workflow</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_WORKFLOW_IN_STAND_ALONE_NUMBER_SWITCH">
        <source>Verify a &amp;sample of the documents:</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_WORKFLOW_IN_STAND_ALONE</extracomment>
        <translation>Verify a &amp;sample of the documents:</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_WORKFLOW_IN_STAND_ALONE_PERCENT">
        <source>% (0 to 100)</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_WORKFLOW_IN_STAND_ALONE</extracomment>
        <translation>% (0 to 100)</translation>
    </message>
    <message id="DLG_SH_PROP_PROJECT_WORKFLOW_IN_STAND_ALONE_THIRD_OPTION">
        <source>Hold batches with &amp;errors back from export</source>
        <extracomment>dialog IDD_SH_PROP_PROJECT_WORKFLOW_IN_STAND_ALONE</extracomment>
        <translation>Hold batches with &amp;errors back from export</translation>
    </message>
    <message id="DLG_SH_PROP_RULEDEF_GENERAL_TITLE">
        <source>General</source>
        <extracomment>dialog IDD_SH_PROP_RULEDEF_GENERAL</extracomment>
        <translation>General</translation>
    </message>
    <message id="DLG_SH_PROP_RULE_DEF_NAME_LABEL">
        <source>&amp;Name:</source>
        <extracomment>dialog IDD_SH_PROP_RULE_DEF</extracomment>
        <translation>&amp;Name:</translation>
    </message>
    <message id="DLG_SH_PROP_RULE_DEF_TYPE_LABEL">
        <source>Type:</source>
        <extracomment>dialog IDD_SH_PROP_RULE_DEF</extracomment>
        <translation>Type:</translation>
    </message>
    <message id="DLG_SH_PROP_RULE_DEF_ENABLED">
        <source>&amp;Check documents with this rule</source>
        <extracomment>dialog IDD_SH_PROP_RULE_DEF</extracomment>
        <translation>&amp;Check documents with this rule</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_RULES_TITLE">
        <source>Rules</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_RULES</extracomment>
        <translation>Rules</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_RULES_FILTER_LABEL">
        <source>&amp;Show:</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_RULES</extracomment>
        <translation>&amp;Show:</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_RULES_ADD_RULE">
        <source>&amp;Add...</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_RULES</extracomment>
        <translation>&amp;Add...</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_RULES_EDIT_RULE">
        <source>&amp;Edit...</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_RULES</extracomment>
        <translation>&amp;Edit...</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_RULES_RENAME_RULE">
        <source>Re&amp;name</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_RULES</extracomment>
        <translation>Re&amp;name</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_RULES_DELETE_RULE">
        <source>&amp;Delete</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_RULES</extracomment>
        <translation>&amp;Delete</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION_TITLE">
        <source>Recognition</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>Recognition</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION_TYPE_GROUP">
        <source>Text type</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>Text type</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION_CTL1290">
        <source>&amp;One type:</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>&amp;One type:</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION_CTL1289">
        <source>&amp;Handprinted</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>&amp;Handprinted</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION_CTL1291">
        <source>&amp;Several types:</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>&amp;Several types:</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION_CTL1293">
        <source>&amp;Text Types...</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>&amp;Text Types...</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION_CTL1822">
        <source>Do &amp;not recognize</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>Do &amp;not recognize</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION_ORIENTATION_LABEL">
        <source>Text &amp;orientation:</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>Text &amp;orientation:</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION_PREPROCESSING_GROUP">
        <source>Image preprocessing</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>Image preprocessing</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION_CTL1294">
        <source>Clean the &amp;image before reading</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>Clean the &amp;image before reading</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION_CTL1923">
        <source>&amp;Amount (1 to 30):</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>&amp;Amount (1 to 30):</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION_CTL1295">
        <source>Remove &amp;speckles</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>Remove &amp;speckles</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION_CTL1296">
        <source>Remove &amp;lines</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>Remove &amp;lines</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_NODE_GENERAL_TITLE">
        <source>General</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_NODE_GENERAL</extracomment>
        <translation>General</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_NODE_GENERAL_NAME_LABEL">
        <source>&amp;Name:</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_NODE_GENERAL</extracomment>
        <translation>&amp;Name:</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_NODE_GENERAL_CAPTION_LABEL">
        <source>&amp;Caption:</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_NODE_GENERAL</extracomment>
        <translation>&amp;Caption:</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_NODE_GENERAL_NOTE_LABEL">
        <source>N&amp;ote:</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_NODE_GENERAL</extracomment>
        <translation>N&amp;ote:</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_NODE_GENERAL_OPTIONS_GROUP">
        <source>Options</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_NODE_GENERAL</extracomment>
        <translation>Options</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_NODE_GENERAL_CTL1238">
        <source>Show on the &amp;data form</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_NODE_GENERAL</extracomment>
        <translation>Show on the &amp;data form</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_NODE_GENERAL_CTL1852">
        <source>&amp;Read-only on the data form</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_NODE_GENERAL</extracomment>
        <translation>&amp;Read-only on the data form</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_NODE_GENERAL_CTL1264">
        <source>May name &amp;export files</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_NODE_GENERAL</extracomment>
        <translation>May name &amp;export files</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_NODE_GENERAL_CTL1842">
        <source>Keep the &amp;text as read</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_NODE_GENERAL</extracomment>
        <translation>Keep the &amp;text as read</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_NODE_GENERAL_CTL1218">
        <source>&amp;Mark as general field</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_NODE_GENERAL</extracomment>
        <translation>&amp;Mark as general field</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_VERIFICATION_TITLE">
        <source>Verification</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_VERIFICATION</extracomment>
        <translation>Verification</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_VERIFICATION_CTL2357">
        <source>&amp;Verify the fields</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_VERIFICATION</extracomment>
        <translation>&amp;Verify the fields</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_VERIFICATION_HIGHLIGHT_GROUP">
        <source>Highlight uncertain characters</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_VERIFICATION</extracomment>
        <translation>Highlight uncertain characters</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_VERIFICATION_CTL2308">
        <source>&amp;None</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_VERIFICATION</extracomment>
        <translation>&amp;None</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_VERIFICATION_CTL2307">
        <source>By &amp;level:</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_VERIFICATION</extracomment>
        <translation>By &amp;level:</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_VERIFICATION_CTL2309">
        <source>&amp;Every character</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_VERIFICATION</extracomment>
        <translation>&amp;Every character</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_VERIFICATION_GROUP_GROUP">
        <source>Characters</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_VERIFICATION</extracomment>
        <translation>Characters</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_VERIFICATION_CTL2126">
        <source>&amp;Group verification of characters</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_VERIFICATION</extracomment>
        <translation>&amp;Group verification of characters</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_VERIFICATION_CTL2294">
        <source>Uncertain characters &amp;only</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_VERIFICATION</extracomment>
        <translation>Uncertain characters &amp;only</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_VERIFICATION_CTL2295">
        <source>&amp;All characters</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_VERIFICATION</extracomment>
        <translation>&amp;All characters</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_VERIFICATION_CTL2296">
        <source>Character set:</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_VERIFICATION</extracomment>
        <translation>Character set:</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_VERIFICATION_CTL2285">
        <source>&amp;Digits</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_VERIFICATION</extracomment>
        <translation>&amp;Digits</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_VERIFICATION_CTL2286">
        <source>O&amp;wn set:</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_VERIFICATION</extracomment>
        <translation>O&amp;wn set:</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_VERIFICATION_CTL2278">
        <source>C&amp;haracters...</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_VERIFICATION</extracomment>
        <translation>C&amp;haracters...</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_VERIFICATION_FIELD_GROUP">
        <source>Values</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_VERIFICATION</extracomment>
        <translation>Values</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_VERIFICATION_CTL2127">
        <source>&amp;Field verification of values</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_VERIFICATION</extracomment>
        <translation>&amp;Field verification of values</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_VERIFICATION_CTL2298">
        <source>Uncertain &amp;values only</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_VERIFICATION</extracomment>
        <translation>Uncertain &amp;values only</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_VERIFICATION_CTL2299">
        <source>All val&amp;ues</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_VERIFICATION</extracomment>
        <translation>All val&amp;ues</translation>
    </message>
    <message id="DLG_SH_PROP_PICTURE_RECOGNITION_TITLE">
        <source>Recognition</source>
        <extracomment>dialog IDD_SH_PROP_PICTURE_RECOGNITION</extracomment>
        <translation>Recognition</translation>
    </message>
    <message id="DLG_SH_PROP_PICTURE_RECOGNITION_CTL1945">
        <source>&amp;Straighten the picture before it is kept</source>
        <extracomment>dialog IDD_SH_PROP_PICTURE_RECOGNITION</extracomment>
        <translation>&amp;Straighten the picture before it is kept</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION_MARKING_GROUP">
        <source>Characters on the form</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>Characters on the form</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION_MARKING_LABEL">
        <source>&amp;Marking:</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>&amp;Marking:</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION_CELLS_LABEL">
        <source>C&amp;ells:</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>C&amp;ells:</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION_CTL1219">
        <source>Characters stand &amp;apart</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>Characters stand &amp;apart</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION_CTL1270">
        <source>Te&amp;xt may run over several lines</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>Te&amp;xt may run over several lines</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION_CASE_LABEL">
        <source>Letter &amp;case:</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION</extracomment>
        <translation>Letter &amp;case:</translation>
    </message>
    <message id="DLG_SH_PROP_UNDEFINED_RULE_DEF_EXPLANATION">
        <source>Several rules are selected. Open the properties of one rule to change it.</source>
        <extracomment>dialog IDD_SH_PROP_UNDEFINED_RULE_DEF</extracomment>
        <translation>Several rules are selected. Open the properties of one rule to change it.</translation>
    </message>
    <message id="DLG_SH_REGEXP_REPEAT_COUNT_TITLE">
        <source>Repeat Count</source>
        <extracomment>dialog IDD_SH_REGEXP_REPEAT_COUNT</extracomment>
        <translation>Repeat Count</translation>
    </message>
    <message id="DLG_SH_REGEXP_REPEAT_COUNT_EXACTLY_RADIO">
        <source>&amp;Exactly</source>
        <extracomment>dialog IDD_SH_REGEXP_REPEAT_COUNT</extracomment>
        <translation>&amp;Exactly</translation>
    </message>
    <message id="DLG_SH_REGEXP_REPEAT_COUNT_TIMES_LABEL">
        <source>times</source>
        <extracomment>dialog IDD_SH_REGEXP_REPEAT_COUNT</extracomment>
        <translation>times</translation>
    </message>
    <message id="DLG_SH_REGEXP_REPEAT_COUNT_FROM_TO_RADIO">
        <source>&amp;From</source>
        <extracomment>dialog IDD_SH_REGEXP_REPEAT_COUNT</extracomment>
        <translation>&amp;From</translation>
    </message>
    <message id="DLG_SH_REGEXP_REPEAT_COUNT_TO_LABEL">
        <source>to</source>
        <extracomment>dialog IDD_SH_REGEXP_REPEAT_COUNT</extracomment>
        <translation>to</translation>
    </message>
    <message id="DLG_SH_REGEXP_REPEAT_COUNT_RANGE_TIMES_LABEL">
        <source>times</source>
        <extracomment>dialog IDD_SH_REGEXP_REPEAT_COUNT</extracomment>
        <translation>times</translation>
    </message>
    <message id="DLG_SH_REGEXP_REPEAT_COUNT_AT_LEAST_RADIO">
        <source>At &amp;least</source>
        <extracomment>dialog IDD_SH_REGEXP_REPEAT_COUNT</extracomment>
        <translation>At &amp;least</translation>
    </message>
    <message id="DLG_SH_REGEXP_REPEAT_COUNT_MINIMUM_TIMES_LABEL">
        <source>times</source>
        <extracomment>dialog IDD_SH_REGEXP_REPEAT_COUNT</extracomment>
        <translation>times</translation>
    </message>
    <message id="DLG_SH_REGEXP_REPEAT_COUNT_ANY_RADIO">
        <source>&amp;Any number of times</source>
        <extracomment>dialog IDD_SH_REGEXP_REPEAT_COUNT</extracomment>
        <translation>&amp;Any number of times</translation>
    </message>
    <message id="DLG_SH_REGISTRATION_PARAMETERS_TITLE">
        <source>Registration Parameters</source>
        <extracomment>dialog IDD_SH_REGISTRATION_PARAMETERS</extracomment>
        <translation>Registration Parameters</translation>
    </message>
    <message id="DLG_SH_REGISTRATION_PARAMETERS_HINT">
        <source>Enter the values of the batch's registration parameters. A parameter marked * needs a value.</source>
        <extracomment>dialog IDD_SH_REGISTRATION_PARAMETERS</extracomment>
        <translation>Enter the values of the batch's registration parameters. A parameter marked * needs a value.</translation>
    </message>
    <message id="DLG_SH_RULEDEF_TYPE_TITLE">
        <source>New Rule</source>
        <extracomment>dialog IDD_SH_RULEDEF_TYPE</extracomment>
        <translation>New Rule</translation>
    </message>
    <message id="DLG_SH_RULEDEF_TYPE_PROMPT_LABEL">
        <source>&amp;Rule type:</source>
        <extracomment>dialog IDD_SH_RULEDEF_TYPE</extracomment>
        <translation>&amp;Rule type:</translation>
    </message>
    <message id="DLG_SH_SELECT_DOCUMENT_TEMPLATE_TITLE">
        <source>Select Document Definition</source>
        <extracomment>dialog IDD_SH_SELECT_DOCUMENT_TEMPLATE</extracomment>
        <translation>Select Document Definition</translation>
    </message>
    <message id="DLG_SH_SELECT_DOCUMENT_TEMPLATE_PROMPT">
        <source>&amp;Document definitions:</source>
        <extracomment>dialog IDD_SH_SELECT_DOCUMENT_TEMPLATE</extracomment>
        <translation>&amp;Document definitions:</translation>
    </message>
    <message id="DLG_SH_SELECT_FIELD_TITLE">
        <source>Document Fields</source>
        <extracomment>dialog IDD_SH_SELECT_FIELD</extracomment>
        <translation>Document Fields</translation>
    </message>
    <message id="DLG_SH_SELECT_RECOGNIZABLE_BLOCK_TYPE_TITLE">
        <source>Kinds of Blocks</source>
        <extracomment>dialog IDD_SH_SELECT_RECOGNIZABLE_BLOCK_TYPE</extracomment>
        <translation>Kinds of Blocks</translation>
    </message>
    <message id="DLG_SH_SELECT_RECOGNIZABLE_BLOCK_TYPE_PROMPT_LABEL">
        <source>Find blocks of these kinds:</source>
        <extracomment>dialog IDD_SH_SELECT_RECOGNIZABLE_BLOCK_TYPE</extracomment>
        <translation>Find blocks of these kinds:</translation>
    </message>
    <message id="DLG_SH_SELECT_RECOGNIZABLE_BLOCK_TYPE_TEXT_BOX">
        <source>&amp;Text</source>
        <extracomment>dialog IDD_SH_SELECT_RECOGNIZABLE_BLOCK_TYPE</extracomment>
        <translation>&amp;Text</translation>
    </message>
    <message id="DLG_SH_SELECT_RECOGNIZABLE_BLOCK_TYPE_BARCODE_BOX">
        <source>&amp;Barcode</source>
        <extracomment>dialog IDD_SH_SELECT_RECOGNIZABLE_BLOCK_TYPE</extracomment>
        <translation>&amp;Barcode</translation>
    </message>
    <message id="DLG_SH_SELECT_RECOGNIZABLE_BLOCK_TYPE_CHECKMARK_BOX">
        <source>&amp;Checkmark</source>
        <extracomment>dialog IDD_SH_SELECT_RECOGNIZABLE_BLOCK_TYPE</extracomment>
        <translation>&amp;Checkmark</translation>
    </message>
    <message id="DLG_SH_SELECT_RECOGNIZABLE_BLOCK_TYPE_CHECKMARK_GROUP_BOX">
        <source>Checkmark &amp;group</source>
        <extracomment>dialog IDD_SH_SELECT_RECOGNIZABLE_BLOCK_TYPE</extracomment>
        <translation>Checkmark &amp;group</translation>
    </message>
    <message id="DLG_SH_SELECT_RECOGNIZABLE_BLOCK_TYPE_PICTURE_BOX">
        <source>&amp;Picture</source>
        <extracomment>dialog IDD_SH_SELECT_RECOGNIZABLE_BLOCK_TYPE</extracomment>
        <translation>&amp;Picture</translation>
    </message>
    <message id="DLG_SH_SELECT_RECOGNIZABLE_BLOCK_TYPE_TABLE_BOX">
        <source>T&amp;able</source>
        <extracomment>dialog IDD_SH_SELECT_RECOGNIZABLE_BLOCK_TYPE</extracomment>
        <translation>T&amp;able</translation>
    </message>
    <message id="DLG_SH_SELECT_RECOGNIZABLE_BLOCK_TYPE_GROUP_BOX">
        <source>G&amp;roup</source>
        <extracomment>dialog IDD_SH_SELECT_RECOGNIZABLE_BLOCK_TYPE</extracomment>
        <translation>G&amp;roup</translation>
    </message>
    <message id="DLG_SH_SELECT_REG_PARAMETERS_TITLE">
        <source>Registration Parameters</source>
        <extracomment>dialog IDD_SH_SELECT_REG_PARAMETERS</extracomment>
        <translation>Registration Parameters</translation>
    </message>
    <message id="DLG_SH_SELECT_ROLE_TITLE">
        <source>Select Role</source>
        <extracomment>dialog IDD_SH_SELECT_ROLE</extracomment>
        <translation>Select Role</translation>
    </message>
    <message id="DLG_SH_SELECT_ROLE_PROMPT_LABEL">
        <source>&amp;Choose the role you work in for this project:</source>
        <extracomment>dialog IDD_SH_SELECT_ROLE</extracomment>
        <translation>&amp;Choose the role you work in for this project:</translation>
    </message>
    <message id="DLG_SH_SELECT_UNRECOGNIZABLE_BLOCK_TYPE_TITLE">
        <source>Kinds of Blocks</source>
        <extracomment>dialog IDD_SH_SELECT_UNRECOGNIZABLE_BLOCK_TYPE</extracomment>
        <translation>Kinds of Blocks</translation>
    </message>
    <message id="DLG_SH_SELECT_UNRECOGNIZABLE_BLOCK_TYPE_PROMPT_LABEL">
        <source>Find blocks of these kinds:</source>
        <extracomment>dialog IDD_SH_SELECT_UNRECOGNIZABLE_BLOCK_TYPE</extracomment>
        <translation>Find blocks of these kinds:</translation>
    </message>
    <message id="DLG_SH_SELECT_UNRECOGNIZABLE_BLOCK_TYPE_SEPARATOR_BOX">
        <source>&amp;Separator</source>
        <extracomment>dialog IDD_SH_SELECT_UNRECOGNIZABLE_BLOCK_TYPE</extracomment>
        <translation>&amp;Separator</translation>
    </message>
    <message id="DLG_SH_SELECT_UNRECOGNIZABLE_BLOCK_TYPE_ANCHOR_BOX">
        <source>&amp;Anchor</source>
        <extracomment>dialog IDD_SH_SELECT_UNRECOGNIZABLE_BLOCK_TYPE</extracomment>
        <translation>&amp;Anchor</translation>
    </message>
    <message id="DLG_SH_SELECT_UNRECOGNIZABLE_BLOCK_TYPE_STATIC_TEXT_BOX">
        <source>S&amp;tatic text</source>
        <extracomment>dialog IDD_SH_SELECT_UNRECOGNIZABLE_BLOCK_TYPE</extracomment>
        <translation>S&amp;tatic text</translation>
    </message>
    <message id="DLG_SH_SELECT_UNRECOGNIZABLE_BLOCK_TYPE_ANCHOR_BARCODE_BOX">
        <source>Anchor &amp;barcode</source>
        <extracomment>dialog IDD_SH_SELECT_UNRECOGNIZABLE_BLOCK_TYPE</extracomment>
        <translation>Anchor &amp;barcode</translation>
    </message>
    <message id="DLG_SH_SELECT_WORKING_MODE_TITLE">
        <source>Select Station</source>
        <extracomment>dialog IDD_SH_SELECT_WORKING_MODE</extracomment>
        <translation>Select Station</translation>
    </message>
    <message id="DLG_SH_SELECT_WORKING_MODE_INTRO_LABEL">
        <source>Choose the kind of workstation this program serves:</source>
        <extracomment>dialog IDD_SH_SELECT_WORKING_MODE</extracomment>
        <translation>Choose the kind of workstation this program serves:</translation>
    </message>
    <message id="DLG_SH_SELECT_WORKING_MODE_STATION_GROUP">
        <source>Station</source>
        <extracomment>dialog IDD_SH_SELECT_WORKING_MODE</extracomment>
        <translation>Station</translation>
    </message>
    <message id="DLG_SH_SELECT_WORKING_MODE_ADMIN_RADIO">
        <source>&amp;Administrator</source>
        <extracomment>dialog IDD_SH_SELECT_WORKING_MODE</extracomment>
        <translation>&amp;Administrator</translation>
    </message>
    <message id="DLG_SH_SELECT_WORKING_MODE_ADMIN_RADIO_HELP">
        <source>Sets up local projects, their documents and batches, and processes them.</source>
        <extracomment>dialog IDD_SH_SELECT_WORKING_MODE</extracomment>
        <translation>Sets up local projects, their documents and batches, and processes them.</translation>
    </message>
    <message id="DLG_SH_SELECT_WORKING_MODE_OPERATOR_RADIO">
        <source>&amp;Operator</source>
        <extracomment>dialog IDD_SH_SELECT_WORKING_MODE</extracomment>
        <translation>&amp;Operator</translation>
    </message>
    <message id="DLG_SH_SELECT_WORKING_MODE_OPERATOR_RADIO_HELP">
        <source>Scans, imports and processes batches of local projects.</source>
        <extracomment>dialog IDD_SH_SELECT_WORKING_MODE</extracomment>
        <translation>Scans, imports and processes batches of local projects.</translation>
    </message>
    <message id="DLG_SH_SELECT_WORKING_MODE_VALIDATOR_RADIO">
        <source>&amp;Validation Station</source>
        <extracomment>dialog IDD_SH_SELECT_WORKING_MODE</extracomment>
        <translation>&amp;Validation Station</translation>
    </message>
    <message id="DLG_SH_SELECT_WORKING_MODE_VALIDATOR_RADIO_HELP">
        <source>Checks and corrects documents received as tasks from a processing server.</source>
        <extracomment>dialog IDD_SH_SELECT_WORKING_MODE</extracomment>
        <translation>Checks and corrects documents received as tasks from a processing server.</translation>
    </message>
    <message id="DLG_SH_SELECT_WORKING_MODE_VERIFICATOR_RADIO">
        <source>V&amp;erification Station</source>
        <extracomment>dialog IDD_SH_SELECT_WORKING_MODE</extracomment>
        <translation>V&amp;erification Station</translation>
    </message>
    <message id="DLG_SH_SELECT_WORKING_MODE_VERIFICATOR_RADIO_HELP">
        <source>Verifies uncertain characters and fields of tasks from a processing server.</source>
        <extracomment>dialog IDD_SH_SELECT_WORKING_MODE</extracomment>
        <translation>Verifies uncertain characters and fields of tasks from a processing server.</translation>
    </message>
    <message id="DLG_SH_SELECT_WORKING_MODE_SETUP_RADIO">
        <source>Se&amp;tup Station</source>
        <extracomment>dialog IDD_SH_SELECT_WORKING_MODE</extracomment>
        <translation>Se&amp;tup Station</translation>
    </message>
    <message id="DLG_SH_SELECT_WORKING_MODE_SETUP_RADIO_HELP">
        <source>Prepares projects for processing servers.</source>
        <extracomment>dialog IDD_SH_SELECT_WORKING_MODE</extracomment>
        <translation>Prepares projects for processing servers.</translation>
    </message>
    <message id="DLG_SH_SELECT_WORKING_MODE_SHOW_AGAIN_CHECK">
        <source>As&amp;k at every start</source>
        <extracomment>dialog IDD_SH_SELECT_WORKING_MODE</extracomment>
        <translation>As&amp;k at every start</translation>
    </message>
    <message id="DLG_SH_SEND_TO_EXCEPTIONS_TITLE">
        <source>Send to Exceptions</source>
        <extracomment>dialog IDD_SH_SEND_TO_EXCEPTIONS</extracomment>
        <translation>Send to Exceptions</translation>
    </message>
    <message id="DLG_SH_SEND_TO_EXCEPTIONS_LABEL2056">
        <source>&amp;Comment:</source>
        <extracomment>dialog IDD_SH_SEND_TO_EXCEPTIONS</extracomment>
        <translation>&amp;Comment:</translation>
    </message>
    <message id="DLG_SH_SUPER_GRID_COLUMNS_SETTINGS_TITLE">
        <source>Columns Settings</source>
        <extracomment>dialog IDD_SH_SUPER_GRID_COLUMNS_SETTINGS</extracomment>
        <translation>Columns Settings</translation>
    </message>
    <message id="DLG_SH_SUPER_GRID_COLUMNS_SETTINGS_COLUMNS_LABEL">
        <source>&amp;Columns to show, in order:</source>
        <extracomment>dialog IDD_SH_SUPER_GRID_COLUMNS_SETTINGS</extracomment>
        <translation>&amp;Columns to show, in order:</translation>
    </message>
    <message id="DLG_SH_SUPER_GRID_COLUMNS_SETTINGS_MOVE_UP_BUTTON">
        <source>Move &amp;Up</source>
        <extracomment>dialog IDD_SH_SUPER_GRID_COLUMNS_SETTINGS</extracomment>
        <translation>Move &amp;Up</translation>
    </message>
    <message id="DLG_SH_SUPER_GRID_COLUMNS_SETTINGS_MOVE_DOWN_BUTTON">
        <source>Move &amp;Down</source>
        <extracomment>dialog IDD_SH_SUPER_GRID_COLUMNS_SETTINGS</extracomment>
        <translation>Move &amp;Down</translation>
    </message>
    <message id="DLG_SH_SUPER_GRID_COLUMNS_SETTINGS_SHOW_BUTTON">
        <source>&amp;Show</source>
        <extracomment>dialog IDD_SH_SUPER_GRID_COLUMNS_SETTINGS</extracomment>
        <translation>&amp;Show</translation>
    </message>
    <message id="DLG_SH_SUPER_GRID_COLUMNS_SETTINGS_HIDE_BUTTON">
        <source>&amp;Hide</source>
        <extracomment>dialog IDD_SH_SUPER_GRID_COLUMNS_SETTINGS</extracomment>
        <translation>&amp;Hide</translation>
    </message>
    <message id="DLG_SH_SUPER_GRID_COLUMNS_SETTINGS_ADD_BUTTON">
        <source>&amp;Add...</source>
        <extracomment>dialog IDD_SH_SUPER_GRID_COLUMNS_SETTINGS</extracomment>
        <translation>&amp;Add...</translation>
    </message>
    <message id="DLG_SH_SUPER_GRID_COLUMNS_SETTINGS_EDIT_BUTTON">
        <source>&amp;Edit...</source>
        <extracomment>dialog IDD_SH_SUPER_GRID_COLUMNS_SETTINGS</extracomment>
        <translation>&amp;Edit...</translation>
    </message>
    <message id="DLG_SH_SUPER_GRID_COLUMNS_SETTINGS_DELETE_BUTTON">
        <source>De&amp;lete</source>
        <extracomment>dialog IDD_SH_SUPER_GRID_COLUMNS_SETTINGS</extracomment>
        <translation>De&amp;lete</translation>
    </message>
    <message id="DLG_SH_SUPER_GRID_COLUMNS_SETTINGS_WIDTH_LABEL">
        <source>&amp;Width of the selected column (pixels):</source>
        <extracomment>dialog IDD_SH_SUPER_GRID_COLUMNS_SETTINGS</extracomment>
        <translation>&amp;Width of the selected column (pixels):</translation>
    </message>
    <message id="DLG_SH_SUPER_GRID_COLUMNS_SETTINGS_APPLY_BUTTON">
        <source>&amp;Apply</source>
        <extracomment>dialog IDD_SH_SUPER_GRID_COLUMNS_SETTINGS</extracomment>
        <translation>&amp;Apply</translation>
    </message>
    <message id="DLG_SH_SYMBOLS_TITLE">
        <source>Characters</source>
        <extracomment>dialog IDD_SH_SYMBOLS</extracomment>
        <translation>Characters</translation>
    </message>
    <message id="DLG_SH_SYMBOLS_SCRIPT_LABEL">
        <source>&amp;Script:</source>
        <extracomment>dialog IDD_SH_SYMBOLS</extracomment>
        <translation>&amp;Script:</translation>
    </message>
    <message id="DLG_SH_SYMBOLS_LETTERS_LABEL">
        <source>C&amp;haracters:</source>
        <extracomment>dialog IDD_SH_SYMBOLS</extracomment>
        <translation>C&amp;haracters:</translation>
    </message>
    <message id="DLG_SH_SYMBOLS_RESET_BUTTON">
        <source>&amp;Reset</source>
        <extracomment>dialog IDD_SH_SYMBOLS</extracomment>
        <translation>&amp;Reset</translation>
    </message>
    <message id="DLG_SH_UPDATE_FLEXIBLE_DECRIPTIONS_DLG_TITLE">
        <source>Update Flexible Descriptions</source>
        <extracomment>dialog IDD_SH_UPDATE_FLEXIBLE_DECRIPTIONS_DLG</extracomment>
        <translation>Update Flexible Descriptions</translation>
    </message>
    <message id="DLG_SH_UPDATE_FLEXIBLE_DECRIPTIONS_DLG_UPDATE_BUTTON">
        <source>&amp;Update</source>
        <extracomment>dialog IDD_SH_UPDATE_FLEXIBLE_DECRIPTIONS_DLG</extracomment>
        <translation>&amp;Update</translation>
    </message>
    <message id="DLG_SH_VERIFICATION_VIEW_FIELD_OPTIONS_TITLE">
        <source>Fields</source>
        <extracomment>dialog IDD_SH_VERIFICATION_VIEW_FIELD_OPTIONS</extracomment>
        <translation>Fields</translation>
    </message>
    <message id="DLG_SH_VERIFICATION_VIEW_FIELD_OPTIONS_CTL2089">
        <source>&amp;Select all characters of a field</source>
        <extracomment>dialog IDD_SH_VERIFICATION_VIEW_FIELD_OPTIONS</extracomment>
        <translation>&amp;Select all characters of a field</translation>
    </message>
    <message id="DLG_SH_VERIFICATION_VIEW_FIELD_OPTIONS_CTL2107">
        <source>&amp;Go to the first uncertain character</source>
        <extracomment>dialog IDD_SH_VERIFICATION_VIEW_FIELD_OPTIONS</extracomment>
        <translation>&amp;Go to the first uncertain character</translation>
    </message>
    <message id="DLG_SH_VERIFICATION_VIEW_OPTIONS_TITLE">
        <source>View</source>
        <extracomment>dialog IDD_SH_VERIFICATION_VIEW_OPTIONS</extracomment>
        <translation>View</translation>
    </message>
    <message id="DLG_SH_VERIFICATION_VIEW_OPTIONS_LABEL1540">
        <source>&amp;Surrounding area:</source>
        <extracomment>dialog IDD_SH_VERIFICATION_VIEW_OPTIONS</extracomment>
        <translation>&amp;Surrounding area:</translation>
    </message>
    <message id="DLG_SH_VERIFICATION_VIEW_OPTIONS_LABEL1515">
        <source>&amp;Contrast:</source>
        <extracomment>dialog IDD_SH_VERIFICATION_VIEW_OPTIONS</extracomment>
        <translation>&amp;Contrast:</translation>
    </message>
    <message id="DLG_SH_VIEW_EXCEPTIONS_TASKS_TITLE">
        <source>Exception Tasks</source>
        <extracomment>dialog IDD_SH_VIEW_EXCEPTIONS_TASKS</extracomment>
        <translation>Exception Tasks</translation>
    </message>
    <message id="DLG_SH_VIEW_EXCEPTIONS_TASKS_CTL40993">
        <source>&amp;Delete Task</source>
        <extracomment>dialog IDD_SH_VIEW_EXCEPTIONS_TASKS</extracomment>
        <translation>&amp;Delete Task</translation>
    </message>
    <message id="DLG_SH_VIEW_EXCEPTIONS_TASKS_CTL40994">
        <source>&amp;Edit Comment...</source>
        <extracomment>dialog IDD_SH_VIEW_EXCEPTIONS_TASKS</extracomment>
        <translation>&amp;Edit Comment...</translation>
    </message>
    <message id="DLG_SH_VIEW_LOG_TITLE">
        <source>Log</source>
        <extracomment>dialog IDD_SH_VIEW_LOG</extracomment>
        <translation>Log</translation>
    </message>
    <message id="DLG_SH_WAIT_TASK_TITLE">
        <source>Waiting for a Task</source>
        <extracomment>dialog IDD_SH_WAIT_TASK</extracomment>
        <translation>Waiting for a Task</translation>
    </message>
    <message id="DLG_SH_WAIT_TASK_CANCEL_BUTTON">
        <source>Stop Waiting</source>
        <extracomment>dialog IDD_SH_WAIT_TASK</extracomment>
        <translation>Stop Waiting</translation>
    </message>
    <message id="DLG_SH_ZOOM_TITLE">
        <source>Zoom</source>
        <extracomment>dialog IDD_SH_ZOOM</extracomment>
        <translation>Zoom</translation>
    </message>
    <message id="DLG_SH_ZOOM_ZOOM_LABEL">
        <source>&amp;Zoom:</source>
        <extracomment>dialog IDD_SH_ZOOM</extracomment>
        <translation>&amp;Zoom:</translation>
    </message>
    <message id="DLG_SH_PROP_TEXT_TEMPLATE_DATA_TYPE_PAGE_TITLE">
        <source>Data Type</source>
        <extracomment>dialog IDD_SH_PROP_TEXT_TEMPLATE_DATA_TYPE_PAGE</extracomment>
        <translation>Data Type</translation>
    </message>
    <message id="DLG_SH_PROP_TEXT_TEMPLATE_DATA_TYPE_PAGE_CONTENT_GROUP">
        <source>Content</source>
        <extracomment>dialog IDD_SH_PROP_TEXT_TEMPLATE_DATA_TYPE_PAGE</extracomment>
        <translation>Content</translation>
    </message>
    <message id="DLG_SH_PROP_TEXT_TEMPLATE_DATA_TYPE_PAGE_CTL2103">
        <source>&amp;Process as text</source>
        <extracomment>dialog IDD_SH_PROP_TEXT_TEMPLATE_DATA_TYPE_PAGE</extracomment>
        <translation>&amp;Process as text</translation>
    </message>
    <message id="DLG_SH_PROP_TEXT_TEMPLATE_DATA_TYPE_PAGE_CTL2055">
        <source>Co&amp;ntent Settings...</source>
        <extracomment>dialog IDD_SH_PROP_TEXT_TEMPLATE_DATA_TYPE_PAGE</extracomment>
        <translation>Co&amp;ntent Settings...</translation>
    </message>
    <message id="DLG_SH_PROP_TEXT_TEMPLATE_DATA_TYPE_PAGE_CONSTRAINTS_GROUP">
        <source>Constraints</source>
        <extracomment>dialog IDD_SH_PROP_TEXT_TEMPLATE_DATA_TYPE_PAGE</extracomment>
        <translation>Constraints</translation>
    </message>
    <message id="DLG_SH_PROP_TEXT_TEMPLATE_DATA_TYPE_PAGE_CTL2033">
        <source>C&amp;onstraints...</source>
        <extracomment>dialog IDD_SH_PROP_TEXT_TEMPLATE_DATA_TYPE_PAGE</extracomment>
        <translation>C&amp;onstraints...</translation>
    </message>
    <message id="DLG_SH_PROP_TEXT_TEMPLATE_DATA_TYPE_PAGE_PROCESSING_GROUP">
        <source>Text processing</source>
        <extracomment>dialog IDD_SH_PROP_TEXT_TEMPLATE_DATA_TYPE_PAGE</extracomment>
        <translation>Text processing</translation>
    </message>
    <message id="DLG_SH_PROP_TEXT_TEMPLATE_DATA_TYPE_PAGE_CTL2051">
        <source>Text &amp;Processing...</source>
        <extracomment>dialog IDD_SH_PROP_TEXT_TEMPLATE_DATA_TYPE_PAGE</extracomment>
        <translation>Text &amp;Processing...</translation>
    </message>
    <message id="DLG_SH_DATE_FORMAT_STRING_TITLE">
        <source>Date Format</source>
        <translation>Date Format</translation>
    </message>
    <message id="DLG_SH_DATE_FORMAT_STRING_ORDER">
        <source>&amp;Order:</source>
        <translation>&amp;Order:</translation>
    </message>
    <message id="DLG_SH_DATE_FORMAT_STRING_YEAR">
        <source>&amp;Year digits:</source>
        <translation>&amp;Year digits:</translation>
    </message>
    <message id="DLG_SH_DATE_FORMAT_STRING_DATE_SEPARATOR">
        <source>&amp;Date separator:</source>
        <translation>&amp;Date separator:</translation>
    </message>
    <message id="DLG_SH_DATE_FORMAT_STRING_TIME">
        <source>&amp;Time:</source>
        <translation>&amp;Time:</translation>
    </message>
    <message id="DLG_SH_DATE_FORMAT_STRING_TIME_SEPARATOR">
        <source>T&amp;ime separator:</source>
        <translation>T&amp;ime separator:</translation>
    </message>
    <message id="DLG_SH_NUMBER_FORMAT_STRING_TITLE">
        <source>Number Format</source>
        <translation>Number Format</translation>
    </message>
    <message id="DLG_SH_NUMBER_FORMAT_STRING_PRECISION">
        <source>&amp;Decimal places:</source>
        <translation>&amp;Decimal places:</translation>
    </message>
    <message id="DLG_SH_NUMBER_FORMAT_STRING_SEPARATOR">
        <source>Decimal &amp;separator:</source>
        <translation>Decimal &amp;separator:</translation>
    </message>
    <message id="DLG_SH_MAPPING_EXPORT_FIELDS_TITLE">
        <source>Field Mapping</source>
        <translation>Field Mapping</translation>
    </message>
    <message id="DLG_SH_MAPPING_EXPORT_FIELDS_AUTO_NEW">
        <source>Map to &amp;New</source>
        <translation>Map to &amp;New</translation>
    </message>
    <message id="DLG_SH_MAPPING_EXPORT_FIELDS_AUTO">
        <source>&amp;Automatic</source>
        <translation>&amp;Automatic</translation>
    </message>
    <message id="DLG_SH_MAPPING_EXPORT_FIELDS_EXCLUDE">
        <source>&amp;Do Not Export</source>
        <translation>&amp;Do Not Export</translation>
    </message>
    <message id="DLG_SH_MAPPING_EXPORT_FIELDS_UP">
        <source>Move &amp;Up</source>
        <translation>Move &amp;Up</translation>
    </message>
    <message id="DLG_SH_MAPPING_EXPORT_FIELDS_DOWN">
        <source>Move Do&amp;wn</source>
        <translation>Move Do&amp;wn</translation>
    </message>
    <message id="DLG_SH_MAPPING_EXPORT_FIELDS_FORMAT">
        <source>&amp;Format...</source>
        <translation>&amp;Format...</translation>
    </message>
    <message id="DLG_SH_EXPORT_DATA_FORMAT_OPTIONS_TITLE">
        <source>Data Format</source>
        <translation>Data Format</translation>
    </message>
    <message id="DLG_SH_EXPORT_DATA_FORMAT_OPTIONS_FORMAT">
        <source>&amp;Format:</source>
        <translation>&amp;Format:</translation>
    </message>
    <message id="DLG_SH_EXPORT_DATA_FORMAT_OPTIONS_ENCODING">
        <source>&amp;Encoding:</source>
        <translation>&amp;Encoding:</translation>
    </message>
    <message id="DLG_SH_EXPORT_DATA_FORMAT_OPTIONS_CODE_PAGE">
        <source>&amp;Code page:</source>
        <translation>&amp;Code page:</translation>
    </message>
    <message id="DLG_SH_EXPORT_DATA_FORMAT_OPTIONS_TEXT_GROUP">
        <source>Text file</source>
        <translation>Text file</translation>
    </message>
    <message id="DLG_SH_EXPORT_DATA_FORMAT_OPTIONS_SEPARATOR">
        <source>Cell &amp;separator:</source>
        <translation>Cell &amp;separator:</translation>
    </message>
    <message id="DLG_SH_EXPORT_DATA_FORMAT_OPTIONS_XML_GROUP">
        <source>XML file</source>
        <translation>XML file</translation>
    </message>
    <message id="DLG_SH_EXPORT_DATA_FORMAT_OPTIONS_XML_EMPTY">
        <source>Leave out &amp;empty fields</source>
        <translation>Leave out &amp;empty fields</translation>
    </message>
    <message id="DLG_SH_EXPORT_DATA_FORMAT_OPTIONS_XML_ONE_LINE">
        <source>Write without &amp;indentation</source>
        <translation>Write without &amp;indentation</translation>
    </message>
    <message id="DLG_SH_EXPORT_DATA_FORMAT_OPTIONS_XML_NO_DECLARATION">
        <source>Leave out the XML &amp;declaration</source>
        <translation>Leave out the XML &amp;declaration</translation>
    </message>
    <message id="DLG_SH_EXPORT_DATA_FORMAT_OPTIONS_XML_BOM">
        <source>&amp;Byte order mark in UTF-8 files</source>
        <translation>&amp;Byte order mark in UTF-8 files</translation>
    </message>
    <message id="DLG_SH_EXPORT_DATA_FORMAT_OPTIONS_EXCEL_GROUP">
        <source>Excel file</source>
        <translation>Excel file</translation>
    </message>
    <message id="DLG_SH_EXPORT_DATA_FORMAT_OPTIONS_EXCEL_REFUSED">
        <source>Legacy Excel files cannot be written here: an export with these settings is refused. Please choose another format.</source>
        <translation>Legacy Excel files cannot be written here: an export with these settings is refused. Please choose another format.</translation>
    </message>
    <message id="DLG_SH_EXPORT_DATA_FORMAT_OPTIONS_MAPPING">
        <source>Field &amp;Mapping...</source>
        <translation>Field &amp;Mapping...</translation>
    </message>
    <message id="DLG_SH_ERROR_DOCUMENTS_EXPORT_DIALOG_TITLE">
        <source>Erroneous Documents</source>
        <translation>Erroneous Documents</translation>
    </message>
    <message id="DLG_SH_ERROR_DOCUMENTS_EXPORT_DIALOG_QUESTION">
        <source>Some of the documents to export have errors. Do you want to leave them out of the export?</source>
        <translation>Some of the documents to export have errors. Do you want to leave them out of the export?</translation>
    </message>
    <message id="DLG_SH_ERROR_DOCUMENTS_EXPORT_DIALOG_KEEP_ASKING">
        <source>&amp;Ask again next time</source>
        <translation>&amp;Ask again next time</translation>
    </message>
    <message id="DLG_SH_ERROR_DOCUMENTS_EXPORT_DIALOG_YES">
        <source>&amp;Leave Out</source>
        <translation>&amp;Leave Out</translation>
    </message>
    <message id="DLG_SH_ERROR_DOCUMENTS_EXPORT_DIALOG_NO">
        <source>&amp;Export Them</source>
        <translation>&amp;Export Them</translation>
    </message>
    <message id="DLG_SH_PROP_LANGUAGE_GENERAL_TITLE">
        <source>General</source>
        <translation>General</translation>
    </message>
    <message id="DLG_SH_PROP_LANGUAGE_GENERAL_NAME">
        <source>&amp;Name:</source>
        <translation>&amp;Name:</translation>
    </message>
    <message id="DLG_SH_PROP_LANGUAGE_GENERAL_TYPE">
        <source>Type:</source>
        <translation>Type:</translation>
    </message>
    <message id="DLG_SH_PROP_LANGUAGE_GENERAL_LOCALE">
        <source>Region:</source>
        <translation>Region:</translation>
    </message>
    <message id="DLG_SH_PROP_LANGUAGE_GENERAL_DESCRIPTION">
        <source>&amp;Description:</source>
        <translation>&amp;Description:</translation>
    </message>
    <message id="DLG_SH_PROP_LANGUAGE_APLHABET_TITLE">
        <source>Alphabet</source>
        <translation>Alphabet</translation>
    </message>
    <message id="DLG_SH_PROP_LANGUAGE_APLHABET_LETTERS">
        <source>&amp;Letters of the language:</source>
        <translation>&amp;Letters of the language:</translation>
    </message>
    <message id="DLG_SH_PROP_LANGUAGE_DICTIONARIES_TITLE">
        <source>Dictionaries</source>
        <translation>Dictionaries</translation>
    </message>
    <message id="DLG_SH_PROP_LANGUAGE_DICTIONARIES_EDIT_WORDS">
        <source>E&amp;dit...</source>
        <extracomment>dialog IDD_SH_PROP_LANGUAGE_DICTIONARIES</extracomment>
        <translation>E&amp;dit...</translation>
    </message>
    <message id="DLG_SH_PROP_LANGUAGE_DICTIONARIES_INSERT">
        <source>&amp;Insert</source>
        <extracomment>dialog IDD_SH_PROP_LANGUAGE_DICTIONARIES</extracomment>
        <translation>&amp;Insert</translation>
    </message>
    <message id="DLG_SH_PROP_LANGUAGE_DICTIONARIES_USE_WORDS">
        <source>Use &amp;user words (one a line):</source>
        <translation>Use &amp;user words (one a line):</translation>
    </message>
    <message id="DLG_SH_PROP_LANGUAGE_DICTIONARIES_USE_EXPRESSION">
        <source>Words follow a regular &amp;expression:</source>
        <translation>Words follow a regular &amp;expression:</translation>
    </message>
    <message id="DLG_SH_SELECT_LANGUAGE_TITLE">
        <source>Select Language</source>
        <translation>Select Language</translation>
    </message>
    <message id="DLG_SH_SELECT_LANGUAGE_REGIONS">
        <source>Regions:</source>
        <translation>Regions:</translation>
    </message>
    <message id="DLG_SH_SELECT_LANGUAGE_CHOOSE_REGIONS">
        <source>&amp;Regions...</source>
        <translation>&amp;Regions...</translation>
    </message>
    <message id="DLG_SH_SELECT_LANGUAGE_PROPERTIES">
        <source>&amp;Properties...</source>
        <translation>&amp;Properties...</translation>
    </message>
    <message id="DLG_SH_LANG_SIMPLE_ADVANCED_TITLE">
        <source>Further Character Sets</source>
        <translation>Further Character Sets</translation>
    </message>
    <message id="DLG_SH_LANG_SIMPLE_ADVANCED_PROHIBITED">
        <source>&amp;Prohibited characters:</source>
        <translation>&amp;Prohibited characters:</translation>
    </message>
    <message id="DLG_SH_LANG_SIMPLE_ADVANCED_IGNORABLE">
        <source>&amp;Ignorable characters:</source>
        <translation>&amp;Ignorable characters:</translation>
    </message>
    <message id="DLG_SH_LANG_SIMPLE_ADVANCED_SEPARATORS">
        <source>&amp;Separators:</source>
        <translation>&amp;Separators:</translation>
    </message>
    <message id="DLG_SH_LANG_SIMPLE_ADVANCED_PREFIXES">
        <source>P&amp;refixes:</source>
        <translation>P&amp;refixes:</translation>
    </message>
    <message id="DLG_SH_LANG_SIMPLE_ADVANCED_SUFFIXES">
        <source>S&amp;uffixes:</source>
        <translation>S&amp;uffixes:</translation>
    </message>
    <message id="DLG_SH_PROP_LANGUAGE_APLHABET_ADVANCED">
        <source>&amp;Further Character Sets...</source>
        <translation>&amp;Further Character Sets...</translation>
    </message>
    <message id="DLG_SH_PROP_LANGUAGE_SOURCE_TYPES_TITLE">
        <source>Source Types</source>
        <translation>Source Types</translation>
    </message>
    <message id="DLG_SH_PROP_LANGUAGE_SOURCE_TYPES_LIST">
        <source>The languages this one is made of:</source>
        <translation>The languages this one is made of:</translation>
    </message>
    <message id="DLG_SH_PROP_LANGUAGE_SOURCE_TYPES_PROPERTIES">
        <source>&amp;Properties...</source>
        <translation>&amp;Properties...</translation>
    </message>
    <message id="DLG_SH_PROP_LANGUAGE_SOURCE_TYPES_EDIT">
        <source>&amp;Change...</source>
        <translation>&amp;Change...</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_SELECT_SOURCES_TITLE">
        <source>Source Languages</source>
        <translation>Source Languages</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_SELECT_SOURCES_ADD">
        <source>&amp;Add &gt;</source>
        <translation>&amp;Add &gt;</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_SELECT_SOURCES_REMOVE">
        <source>&lt; &amp;Remove</source>
        <translation>&lt; &amp;Remove</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_BARCODE_TITLE">
        <source>Recognition</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_BARCODE</extracomment>
        <translation>Recognition</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_BARCODE_CTL1822">
        <source>Do &amp;not recognize</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_BARCODE</extracomment>
        <translation>Do &amp;not recognize</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_BARCODE_TYPE_LABEL">
        <source>Barcode &amp;type:</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_BARCODE</extracomment>
        <translation>Barcode &amp;type:</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_BARCODE_CTL1926">
        <source>T&amp;ypes...</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_BARCODE</extracomment>
        <translation>T&amp;ypes...</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_BARCODE_ORIENTATION_LABEL">
        <source>&amp;Direction of the bars:</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_BARCODE</extracomment>
        <translation>&amp;Direction of the bars:</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_BARCODE_PREPROCESSING_GROUP">
        <source>Image preprocessing</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_BARCODE</extracomment>
        <translation>Image preprocessing</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_BARCODE_CTL1294">
        <source>Clean the &amp;image before reading</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_BARCODE</extracomment>
        <translation>Clean the &amp;image before reading</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_BARCODE_CTL1923">
        <source>&amp;Amount (1 to 30):</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_BARCODE</extracomment>
        <translation>&amp;Amount (1 to 30):</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_BARCODE_CTL1295">
        <source>Remove &amp;speckles</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_BARCODE</extracomment>
        <translation>Remove &amp;speckles</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_BARCODE_CTL1296">
        <source>Remove &amp;lines</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_BARCODE</extracomment>
        <translation>Remove &amp;lines</translation>
    </message>
    <message id="DLG_SH_BARCODE_TYPES_TITLE">
        <source>Barcode Types</source>
        <extracomment>dialog IDD_SH_BARCODE_TYPES</extracomment>
        <translation>Barcode Types</translation>
    </message>
    <message id="DLG_SH_BARCODE_TYPES_CTL1193">
        <source>Code 39</source>
        <extracomment>dialog IDD_SH_BARCODE_TYPES</extracomment>
        <translation>Code 39</translation>
    </message>
    <message id="DLG_SH_BARCODE_TYPES_CTL1194">
        <source>Code 39 with check digit</source>
        <extracomment>dialog IDD_SH_BARCODE_TYPES</extracomment>
        <translation>Code 39 with check digit</translation>
    </message>
    <message id="DLG_SH_BARCODE_TYPES_CTL1211">
        <source>Code 39 without asterisks</source>
        <extracomment>dialog IDD_SH_BARCODE_TYPES</extracomment>
        <translation>Code 39 without asterisks</translation>
    </message>
    <message id="DLG_SH_BARCODE_TYPES_CTL1206">
        <source>Code 93</source>
        <extracomment>dialog IDD_SH_BARCODE_TYPES</extracomment>
        <translation>Code 93</translation>
    </message>
    <message id="DLG_SH_BARCODE_TYPES_CTL1199">
        <source>Code 128</source>
        <extracomment>dialog IDD_SH_BARCODE_TYPES</extracomment>
        <translation>Code 128</translation>
    </message>
    <message id="DLG_SH_BARCODE_TYPES_CTL1205">
        <source>UCC/EAN-128</source>
        <extracomment>dialog IDD_SH_BARCODE_TYPES</extracomment>
        <translation>UCC/EAN-128</translation>
    </message>
    <message id="DLG_SH_BARCODE_TYPES_CTL1202">
        <source>Codabar</source>
        <extracomment>dialog IDD_SH_BARCODE_TYPES</extracomment>
        <translation>Codabar</translation>
    </message>
    <message id="DLG_SH_BARCODE_TYPES_CTL1212">
        <source>Codabar with check digit</source>
        <extracomment>dialog IDD_SH_BARCODE_TYPES</extracomment>
        <translation>Codabar with check digit</translation>
    </message>
    <message id="DLG_SH_BARCODE_TYPES_CTL1198">
        <source>EAN-8</source>
        <extracomment>dialog IDD_SH_BARCODE_TYPES</extracomment>
        <translation>EAN-8</translation>
    </message>
    <message id="DLG_SH_BARCODE_TYPES_CTL1197">
        <source>EAN-13</source>
        <extracomment>dialog IDD_SH_BARCODE_TYPES</extracomment>
        <translation>EAN-13</translation>
    </message>
    <message id="DLG_SH_BARCODE_TYPES_CTL1203">
        <source>UPC-A</source>
        <extracomment>dialog IDD_SH_BARCODE_TYPES</extracomment>
        <translation>UPC-A</translation>
    </message>
    <message id="DLG_SH_BARCODE_TYPES_CTL1204">
        <source>UPC-E</source>
        <extracomment>dialog IDD_SH_BARCODE_TYPES</extracomment>
        <translation>UPC-E</translation>
    </message>
    <message id="DLG_SH_BARCODE_TYPES_CTL1195">
        <source>Interleaved 2 of 5</source>
        <extracomment>dialog IDD_SH_BARCODE_TYPES</extracomment>
        <translation>Interleaved 2 of 5</translation>
    </message>
    <message id="DLG_SH_BARCODE_TYPES_CTL1196">
        <source>Interleaved 2 of 5 with check digit</source>
        <extracomment>dialog IDD_SH_BARCODE_TYPES</extracomment>
        <translation>Interleaved 2 of 5 with check digit</translation>
    </message>
    <message id="DLG_SH_BARCODE_TYPES_CTL1201">
        <source>IATA 2 of 5</source>
        <extracomment>dialog IDD_SH_BARCODE_TYPES</extracomment>
        <translation>IATA 2 of 5</translation>
    </message>
    <message id="DLG_SH_BARCODE_TYPES_CTL1207">
        <source>Industrial 2 of 5</source>
        <extracomment>dialog IDD_SH_BARCODE_TYPES</extracomment>
        <translation>Industrial 2 of 5</translation>
    </message>
    <message id="DLG_SH_BARCODE_TYPES_CTL1209">
        <source>Matrix 2 of 5</source>
        <extracomment>dialog IDD_SH_BARCODE_TYPES</extracomment>
        <translation>Matrix 2 of 5</translation>
    </message>
    <message id="DLG_SH_BARCODE_TYPES_CTL1200">
        <source>PDF417</source>
        <extracomment>dialog IDD_SH_BARCODE_TYPES</extracomment>
        <translation>PDF417</translation>
    </message>
    <message id="DLG_SH_BARCODE_TYPES_CTL2126">
        <source>Aztec</source>
        <extracomment>dialog IDD_SH_BARCODE_TYPES</extracomment>
        <translation>Aztec</translation>
    </message>
    <message id="DLG_SH_BARCODE_TYPES_CTL2261">
        <source>Data Matrix</source>
        <extracomment>dialog IDD_SH_BARCODE_TYPES</extracomment>
        <translation>Data Matrix</translation>
    </message>
    <message id="DLG_SH_BARCODE_TYPES_CTL1208">
        <source>POSTNET</source>
        <extracomment>dialog IDD_SH_BARCODE_TYPES</extracomment>
        <translation>POSTNET</translation>
    </message>
    <message id="DLG_SH_BARCODE_TYPES_CTL1210">
        <source>Patch code</source>
        <extracomment>dialog IDD_SH_BARCODE_TYPES</extracomment>
        <translation>Patch code</translation>
    </message>
    <message id="DLG_SH_BARCODE_TYPES_CTL1930">
        <source>C&amp;lear All</source>
        <extracomment>dialog IDD_SH_BARCODE_TYPES</extracomment>
        <translation>C&amp;lear All</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_BARCODE_TITLE">
        <source>Data Type</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_BARCODE</extracomment>
        <translation>Data Type</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_BARCODE_CTL1722">
        <source>&amp;Longest text (1 to 1000 characters):</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_BARCODE</extracomment>
        <translation>&amp;Longest text (1 to 1000 characters):</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_BARCODE_CTL2025">
        <source>Report a value that breaks the rules as a &amp;warning only</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_BARCODE</extracomment>
        <translation>Report a value that breaks the rules as a &amp;warning only</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK_TITLE">
        <source>Data Type</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK</extracomment>
        <translation>Data Type</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK_FORM_GROUP">
        <source>Value of the mark</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK</extracomment>
        <translation>Value of the mark</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK_CTL1776">
        <source>&amp;1 when checked, 0 when not</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK</extracomment>
        <translation>&amp;1 when checked, 0 when not</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK_CTL1777">
        <source>&amp;Yes when checked, No when not</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK</extracomment>
        <translation>&amp;Yes when checked, No when not</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK_CTL1778">
        <source>&amp;True when checked, False when not</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK</extracomment>
        <translation>&amp;True when checked, False when not</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK_CTL1779">
        <source>Texts of &amp;my own:</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK</extracomment>
        <translation>Texts of &amp;my own:</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK_CHECKED_LABEL">
        <source>&amp;Checked:</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK</extracomment>
        <translation>&amp;Checked:</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK_UNCHECKED_LABEL">
        <source>&amp;Unchecked:</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK</extracomment>
        <translation>&amp;Unchecked:</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK_GROUP_TITLE">
        <source>Data Type</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK_GROUP</extracomment>
        <translation>Data Type</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK_GROUP_CTL1780">
        <source>An &amp;empty group is allowed</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK_GROUP</extracomment>
        <translation>An &amp;empty group is allowed</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK_GROUP_CTL1781">
        <source>&amp;Several marks may be checked</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK_GROUP</extracomment>
        <translation>&amp;Several marks may be checked</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK_GROUP_CTL2025">
        <source>Report a count that breaks the rules as a &amp;warning only</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK_GROUP</extracomment>
        <translation>Report a count that breaks the rules as a &amp;warning only</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK_GROUP_MARKS_LABEL">
        <source>&amp;Marks and their export names:</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK_GROUP</extracomment>
        <translation>&amp;Marks and their export names:</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK_GROUP_CTL1783">
        <source>&amp;Up</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK_GROUP</extracomment>
        <translation>&amp;Up</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK_GROUP_CTL1784">
        <source>&amp;Down</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK_GROUP</extracomment>
        <translation>&amp;Down</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK_GROUP_CTL1785">
        <source>&amp;Names...</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK_GROUP</extracomment>
        <translation>&amp;Names...</translation>
    </message>
    <message id="DLG_SH_CHECKMARK_NAMES_TITLE">
        <source>Mark Names</source>
        <extracomment>dialog IDD_SH_CHECKMARK_NAMES</extracomment>
        <translation>Mark Names</translation>
    </message>
    <message id="DLG_SH_CHECKMARK_NAMES_NAME_LABEL">
        <source>&amp;Name:</source>
        <extracomment>dialog IDD_SH_CHECKMARK_NAMES</extracomment>
        <translation>&amp;Name:</translation>
    </message>
    <message id="DLG_SH_CHECKMARK_NAMES_EXPORT_LABEL">
        <source>&amp;Export name:</source>
        <extracomment>dialog IDD_SH_CHECKMARK_NAMES</extracomment>
        <translation>&amp;Export name:</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_NODE_SEVICE_TITLE">
        <source>Source</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_NODE_SEVICE</extracomment>
        <translation>Source</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_NODE_SEVICE_SOURCE_LABEL">
        <source>&amp;Value taken from:</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_NODE_SEVICE</extracomment>
        <translation>&amp;Value taken from:</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_NODE_SEVICE_NAME_LABEL">
        <source>&amp;Property name:</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_NODE_SEVICE</extracomment>
        <translation>&amp;Property name:</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_NODE_SEVICE_KIND_GROUP">
        <source>Value kept as</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_NODE_SEVICE</extracomment>
        <translation>Value kept as</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_NODE_SEVICE_CTL2288">
        <source>&amp;Text</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_NODE_SEVICE</extracomment>
        <translation>&amp;Text</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_NODE_SEVICE_CTL2289">
        <source>&amp;Date and time</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_NODE_SEVICE</extracomment>
        <translation>&amp;Date and time</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_NODE_SEVICE_CTL2290">
        <source>N&amp;umber</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_NODE_SEVICE</extracomment>
        <translation>N&amp;umber</translation>
    </message>
    <message id="DLG_SH_PROP_TABLE_TEMPLATE_FIELD_COLUMNS_TITLE">
        <source>Columns</source>
        <extracomment>dialog IDD_SH_PROP_TABLE_TEMPLATE_FIELD_COLUMNS</extracomment>
        <translation>Columns</translation>
    </message>
    <message id="DLG_SH_PROP_TABLE_TEMPLATE_FIELD_COLUMNS_CTL1786">
        <source>&amp;Properties...</source>
        <extracomment>dialog IDD_SH_PROP_TABLE_TEMPLATE_FIELD_COLUMNS</extracomment>
        <translation>&amp;Properties...</translation>
    </message>
    <message id="DLG_SH_PROP_GROUP_TEMPLATE_FIELD_FIELDS_TITLE">
        <source>Fields</source>
        <extracomment>dialog IDD_SH_PROP_GROUP_TEMPLATE_FIELD_FIELDS</extracomment>
        <translation>Fields</translation>
    </message>
    <message id="DLG_SH_PROP_GROUP_TEMPLATE_FIELD_FIELDS_CTL1220">
        <source>&amp;Properties...</source>
        <extracomment>dialog IDD_SH_PROP_GROUP_TEMPLATE_FIELD_FIELDS</extracomment>
        <translation>&amp;Properties...</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_CHECKMARK_TITLE">
        <source>Recognition</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_CHECKMARK</extracomment>
        <translation>Recognition</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_CHECKMARK_TYPE_LABEL">
        <source>Mark &amp;type:</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_CHECKMARK</extracomment>
        <translation>Mark &amp;type:</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_CHECKMARK_CTL1222">
        <source>The mark's &amp;frame is printed on the form</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_CHECKMARK</extracomment>
        <translation>The mark's &amp;frame is printed on the form</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_CHECKMARK_PREPROCESSING_GROUP">
        <source>Image preprocessing</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_CHECKMARK</extracomment>
        <translation>Image preprocessing</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_CHECKMARK_CTL1294">
        <source>Clean the &amp;image before reading</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_CHECKMARK</extracomment>
        <translation>Clean the &amp;image before reading</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_CHECKMARK_CTL1923">
        <source>&amp;Amount (1 to 30):</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_CHECKMARK</extracomment>
        <translation>&amp;Amount (1 to 30):</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_CHECKMARK_CTL1295">
        <source>Remove &amp;speckles</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_CHECKMARK</extracomment>
        <translation>Remove &amp;speckles</translation>
    </message>
    <message id="DLG_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_CHECKMARK_CTL1296">
        <source>Remove &amp;lines</source>
        <extracomment>dialog IDD_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_CHECKMARK</extracomment>
        <translation>Remove &amp;lines</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_WIZARD_LOCALES_NEW">
        <source>A &amp;new language for a locale:</source>
        <extracomment>the language creation wizard</extracomment>
        <translation>A &amp;new language for a locale:</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_WIZARD_LOCALES_LOCALE">
        <source>&amp;Locale:</source>
        <extracomment>the language creation wizard</extracomment>
        <translation>&amp;Locale:</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_WIZARD_LOCALES_ASPECTS">
        <source>Define it by:</source>
        <extracomment>the language creation wizard</extracomment>
        <translation>Define it by:</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_WIZARD_LOCALES_DICTIONARIES">
        <source>&amp;Dictionaries</source>
        <extracomment>the language creation wizard</extracomment>
        <translation>&amp;Dictionaries</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_WIZARD_LOCALES_EXPRESSION">
        <source>A regular &amp;expression</source>
        <extracomment>the language creation wizard</extracomment>
        <translation>A regular &amp;expression</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_WIZARD_LOCALES_ALPHABET">
        <source>An &amp;alphabet</source>
        <extracomment>the language creation wizard</extracomment>
        <translation>An &amp;alphabet</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_WIZARD_LOCALES_EXISTING">
        <source>A language made from &amp;existing languages</source>
        <extracomment>the language creation wizard</extracomment>
        <translation>A language made from &amp;existing languages</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_WIZARD_LOCALES_REGIONS">
        <source>Regions:</source>
        <extracomment>the language creation wizard</extracomment>
        <translation>Regions:</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_WIZARD_LOCALES_CHOOSE_REGIONS">
        <source>&amp;Regions...</source>
        <extracomment>the language creation wizard</extracomment>
        <translation>&amp;Regions...</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_WIZARD_SOURCES_TREE_PROPERTIES">
        <source>Properties...</source>
        <extracomment>the language creation wizard</extracomment>
        <translation>Properties...</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_WIZARD_SOURCES_ADD">
        <source>&amp;Add &gt;</source>
        <extracomment>the language creation wizard</extracomment>
        <translation>&amp;Add &gt;</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_WIZARD_SOURCES_REMOVE">
        <source>&lt; &amp;Remove</source>
        <extracomment>the language creation wizard</extracomment>
        <translation>&lt; &amp;Remove</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_WIZARD_SOURCES_LIST_PROPERTIES">
        <source>P&amp;roperties...</source>
        <extracomment>the language creation wizard</extracomment>
        <translation>P&amp;roperties...</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_WIZARD_DICTIONARIES_BUILTIN">
        <source>Use the &amp;built-in dictionary</source>
        <extracomment>the language creation wizard</extracomment>
        <translation>Use the &amp;built-in dictionary</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_WIZARD_DICTIONARIES_OPEN_BUILTIN">
        <source>&amp;Open...</source>
        <extracomment>the language creation wizard</extracomment>
        <translation>&amp;Open...</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_WIZARD_DICTIONARIES_USER">
        <source>Use a &amp;user dictionary:</source>
        <extracomment>the language creation wizard</extracomment>
        <translation>Use a &amp;user dictionary:</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_WIZARD_DICTIONARIES_OPEN_USER">
        <source>&amp;Edit...</source>
        <extracomment>the language creation wizard</extracomment>
        <translation>&amp;Edit...</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_WIZARD_REGEXPR_LABEL">
        <source>&amp;Regular expression the words follow:</source>
        <extracomment>the language creation wizard</extracomment>
        <translation>&amp;Regular expression the words follow:</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_WIZARD_REGEXPR_INSERT">
        <source>Insert</source>
        <extracomment>the language creation wizard</extracomment>
        <translation>Insert</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_WIZARD_ALPHABET_LABEL">
        <source>&amp;Letters of the language:</source>
        <extracomment>the language creation wizard</extracomment>
        <translation>&amp;Letters of the language:</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_WIZARD_ALPHABET_TABLE">
        <source>Character &amp;Table...</source>
        <extracomment>the language creation wizard</extracomment>
        <translation>Character &amp;Table...</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_WIZARD_ALPHABET_ADVANCED">
        <source>&amp;Further Character Sets...</source>
        <extracomment>the language creation wizard</extracomment>
        <translation>&amp;Further Character Sets...</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_WIZARD_TITLE_NAME">
        <source>&amp;Name:</source>
        <extracomment>the language creation wizard</extracomment>
        <translation>&amp;Name:</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_WIZARD_TITLE_DESCRIPTION">
        <source>&amp;Description:</source>
        <extracomment>the language creation wizard</extracomment>
        <translation>&amp;Description:</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_WIZARD_TITLE_OPEN_PROPERTIES">
        <source>&amp;Open the properties of the new language</source>
        <extracomment>the language creation wizard</extracomment>
        <translation>&amp;Open the properties of the new language</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_WIZARD_LOCALES_TITLE">
        <source>Locales</source>
        <extracomment>the language creation wizard</extracomment>
        <translation>Locales</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_WIZARD_SOURCES_TITLE">
        <source>Sources</source>
        <extracomment>the language creation wizard</extracomment>
        <translation>Sources</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_WIZARD_DICTIONARIES_TITLE">
        <source>Dictionaries</source>
        <extracomment>the language creation wizard</extracomment>
        <translation>Dictionaries</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_WIZARD_REGEXPR_TITLE">
        <source>Regular Expression</source>
        <extracomment>the language creation wizard</extracomment>
        <translation>Regular Expression</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_WIZARD_ALPHABET_TITLE">
        <source>Alphabet</source>
        <extracomment>the language creation wizard</extracomment>
        <translation>Alphabet</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_WIZARD_TITLE_TITLE">
        <source>Name</source>
        <extracomment>the language creation wizard</extracomment>
        <translation>Name</translation>
    </message>
    <message id="DLG_SH_PROP_LANGUAGE_DICTIONARIES_USE_BUILTIN">
        <source>Use the &amp;built-in dictionary</source>
        <extracomment>dialog IDD_SH_PROP_LANGUAGE_DICTIONARIES</extracomment>
        <translation>Use the &amp;built-in dictionary</translation>
    </message>
    <message id="DLG_SH_PROP_LANGUAGE_DICTIONARIES_OPEN_BUILTIN">
        <source>&amp;Open...</source>
        <extracomment>dialog IDD_SH_PROP_LANGUAGE_DICTIONARIES</extracomment>
        <translation>&amp;Open...</translation>
    </message>
    <message id="DLG_SH_LANG_SIMPLE_ADVANCED_TABLE">
        <source>Table...</source>
        <extracomment>dialog IDD_SH_LANG_SIMPLE_ADVANCED</extracomment>
        <translation>Table...</translation>
    </message>
    <message id="DLG_SH_PROP_LANGUAGE_APLHABET_TABLE">
        <source>Character &amp;Table...</source>
        <extracomment>dialog IDD_SH_PROP_LANGUAGE_APLHABET</extracomment>
        <translation>Character &amp;Table...</translation>
    </message>
    <message id="DLG_SH_DATA_EXPORT_TO_SEPARATE_FILES_SETTINGS_DIALOG_PATH">
        <source>&amp;Folder and name:</source>
        <extracomment>dialog IDD_SH_DATA_EXPORT_TO_SEPARATE_FILES_SETTINGS_DIALOG</extracomment>
        <translation>&amp;Folder and name:</translation>
    </message>
    <message id="DLG_SH_DATA_EXPORT_TO_SEPARATE_FILES_SETTINGS_DIALOG_BROWSE">
        <source>&amp;Browse...</source>
        <extracomment>dialog IDD_SH_DATA_EXPORT_TO_SEPARATE_FILES_SETTINGS_DIALOG</extracomment>
        <translation>&amp;Browse...</translation>
    </message>
    <message id="DLG_SH_DATA_EXPORT_TO_SEPARATE_FILES_SETTINGS_DIALOG_SUBFOLDER">
        <source>Put each batch's files into a &amp;subfolder named after the batch</source>
        <extracomment>dialog IDD_SH_DATA_EXPORT_TO_SEPARATE_FILES_SETTINGS_DIALOG</extracomment>
        <translation>Put each batch's files into a &amp;subfolder named after the batch</translation>
    </message>
    <message id="DLG_SH_DATA_EXPORT_TO_SEPARATE_FILES_SETTINGS_DIALOG_NOTE">
        <source>Every document gets a file of its own; a name already there gets a number.</source>
        <extracomment>dialog IDD_SH_DATA_EXPORT_TO_SEPARATE_FILES_SETTINGS_DIALOG</extracomment>
        <translation>Every document gets a file of its own; a name already there gets a number.</translation>
    </message>
    <message id="DLG_SH_DATA_EXPORT_TO_NAMED_FILE_SETTINGS_DIALOG_FOLDER">
        <source>Export &amp;folder:</source>
        <extracomment>dialog IDD_SH_DATA_EXPORT_TO_NAMED_FILE_SETTINGS_DIALOG</extracomment>
        <translation>Export &amp;folder:</translation>
    </message>
    <message id="DLG_SH_DATA_EXPORT_TO_NAMED_FILE_SETTINGS_DIALOG_BROWSE">
        <source>&amp;Browse...</source>
        <extracomment>dialog IDD_SH_DATA_EXPORT_TO_NAMED_FILE_SETTINGS_DIALOG</extracomment>
        <translation>&amp;Browse...</translation>
    </message>
    <message id="DLG_SH_DATA_EXPORT_TO_NAMED_FILE_SETTINGS_DIALOG_TEMPLATE">
        <source>File &amp;names:</source>
        <extracomment>dialog IDD_SH_DATA_EXPORT_TO_NAMED_FILE_SETTINGS_DIALOG</extracomment>
        <translation>File &amp;names:</translation>
    </message>
    <message id="DLG_SH_DATA_EXPORT_TO_NAMED_FILE_SETTINGS_DIALOG_OPTIONS">
        <source>&amp;Options...</source>
        <extracomment>dialog IDD_SH_DATA_EXPORT_TO_NAMED_FILE_SETTINGS_DIALOG</extracomment>
        <translation>&amp;Options...</translation>
    </message>
    <message id="DLG_SH_DATA_EXPORT_TO_NAMED_FILE_SETTINGS_DIALOG_EXISTING">
        <source>If a file &amp;exists:</source>
        <extracomment>dialog IDD_SH_DATA_EXPORT_TO_NAMED_FILE_SETTINGS_DIALOG</extracomment>
        <translation>If a file &amp;exists:</translation>
    </message>
    <message id="DLG_SH_DATA_EXPORT_TO_ONE_FILE_SETTINGS_DIALOG_PATH">
        <source>&amp;File:</source>
        <extracomment>dialog IDD_SH_DATA_EXPORT_TO_ONE_FILE_SETTINGS_DIALOG</extracomment>
        <translation>&amp;File:</translation>
    </message>
    <message id="DLG_SH_DATA_EXPORT_TO_ONE_FILE_SETTINGS_DIALOG_BROWSE">
        <source>&amp;Browse...</source>
        <extracomment>dialog IDD_SH_DATA_EXPORT_TO_ONE_FILE_SETTINGS_DIALOG</extracomment>
        <translation>&amp;Browse...</translation>
    </message>
    <message id="DLG_SH_DATA_EXPORT_TO_ONE_FILE_SETTINGS_DIALOG_NOTE">
        <source>Every document goes into this file; an existing file is added to.</source>
        <extracomment>dialog IDD_SH_DATA_EXPORT_TO_ONE_FILE_SETTINGS_DIALOG</extracomment>
        <translation>Every document goes into this file; an existing file is added to.</translation>
    </message>
    <message id="DLG_SH_DATA_EXPORT_AS_HOTFOLDER_SETTINGS_DIALOG_FOLDER">
        <source>Export &amp;folder:</source>
        <extracomment>dialog IDD_SH_DATA_EXPORT_AS_HOTFOLDER_SETTINGS_DIALOG</extracomment>
        <translation>Export &amp;folder:</translation>
    </message>
    <message id="DLG_SH_DATA_EXPORT_AS_HOTFOLDER_SETTINGS_DIALOG_BROWSE">
        <source>&amp;Browse...</source>
        <extracomment>dialog IDD_SH_DATA_EXPORT_AS_HOTFOLDER_SETTINGS_DIALOG</extracomment>
        <translation>&amp;Browse...</translation>
    </message>
    <message id="DLG_SH_DATA_EXPORT_AS_HOTFOLDER_SETTINGS_DIALOG_NOTE">
        <source>Every document gets a file named after the file it was imported from.</source>
        <extracomment>dialog IDD_SH_DATA_EXPORT_AS_HOTFOLDER_SETTINGS_DIALOG</extracomment>
        <translation>Every document gets a file named after the file it was imported from.</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_SHAREPOINT_SERVER">
        <source>Server</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_SHAREPOINT</extracomment>
        <translation>Server</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_SHAREPOINT_ADDRESS">
        <source>Address:</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_SHAREPOINT</extracomment>
        <translation>Address:</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_SHAREPOINT_CONNECT">
        <source>&amp;Connect</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_SHAREPOINT</extracomment>
        <translation>&amp;Connect</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_SHAREPOINT_ADVANCED">
        <source>A&amp;dvanced...</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_SHAREPOINT</extracomment>
        <translation>A&amp;dvanced...</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_SHAREPOINT_LIBRARY">
        <source>Library:</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_SHAREPOINT</extracomment>
        <translation>Library:</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_SHAREPOINT_CONTENT_TYPE">
        <source>Content type:</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_SHAREPOINT</extracomment>
        <translation>Content type:</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_SHAREPOINT_FOLDER">
        <source>Folder:</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_SHAREPOINT</extracomment>
        <translation>Folder:</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_SHAREPOINT_BROWSE">
        <source>&amp;Browse...</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_SHAREPOINT</extracomment>
        <translation>&amp;Browse...</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_SHAREPOINT_MAPPING">
        <source>Field &amp;Mapping...</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_SHAREPOINT</extracomment>
        <translation>Field &amp;Mapping...</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_SHAREPOINT_FILES">
        <source>Documents and files</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_SHAREPOINT</extracomment>
        <translation>Documents and files</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_SHAREPOINT_CORRECT">
        <source>Export &amp;correct documents</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_SHAREPOINT</extracomment>
        <translation>Export &amp;correct documents</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_SHAREPOINT_ERRONEOUS">
        <source>Export documents with e&amp;rrors</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_SHAREPOINT</extracomment>
        <translation>Export documents with e&amp;rrors</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_SHAREPOINT_REDACT">
        <source>Black out &amp;fields</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_SHAREPOINT</extracomment>
        <translation>Black out &amp;fields</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_SHAREPOINT_REDACT_FIELDS">
        <source>Fi&amp;elds...</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_SHAREPOINT</extracomment>
        <translation>Fi&amp;elds...</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_SHAREPOINT_NAMING">
        <source>File &amp;Naming...</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_SHAREPOINT</extracomment>
        <translation>File &amp;Naming...</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_SHAREPOINT_IMAGE_FORMAT">
        <source>&amp;Image Format...</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_SHAREPOINT</extracomment>
        <translation>&amp;Image Format...</translation>
    </message>
    <message id="DLG_SH_EXPORT_SHAREPOINT_ADVANCED_TITLE">
        <source>Connection Settings</source>
        <extracomment>dialog IDD_SH_EXPORT_SHAREPOINT_ADVANCED</extracomment>
        <translation>Connection Settings</translation>
    </message>
    <message id="DLG_SH_EXPORT_SHAREPOINT_ADVANCED_USE_CREDENTIALS">
        <source>Use this user &amp;name and password</source>
        <extracomment>dialog IDD_SH_EXPORT_SHAREPOINT_ADVANCED</extracomment>
        <translation>Use this user &amp;name and password</translation>
    </message>
    <message id="DLG_SH_EXPORT_SHAREPOINT_ADVANCED_USER">
        <source>User name:</source>
        <extracomment>dialog IDD_SH_EXPORT_SHAREPOINT_ADVANCED</extracomment>
        <translation>User name:</translation>
    </message>
    <message id="DLG_SH_EXPORT_SHAREPOINT_ADVANCED_PASSWORD">
        <source>Password:</source>
        <extracomment>dialog IDD_SH_EXPORT_SHAREPOINT_ADVANCED</extracomment>
        <translation>Password:</translation>
    </message>
    <message id="DLG_SH_EXPORT_SHAREPOINT_ADVANCED_CURRENT_USER">
        <source>&amp;Send no credentials</source>
        <extracomment>dialog IDD_SH_EXPORT_SHAREPOINT_ADVANCED</extracomment>
        <translation>&amp;Send no credentials</translation>
    </message>
    <message id="DLG_SH_EXPORT_SHAREPOINT_ADVANCED_USE_PROXY">
        <source>Connect through a pro&amp;xy</source>
        <extracomment>dialog IDD_SH_EXPORT_SHAREPOINT_ADVANCED</extracomment>
        <translation>Connect through a pro&amp;xy</translation>
    </message>
    <message id="DLG_SH_EXPORT_SHAREPOINT_ADVANCED_PROXY_HOST">
        <source>Proxy host:</source>
        <extracomment>dialog IDD_SH_EXPORT_SHAREPOINT_ADVANCED</extracomment>
        <translation>Proxy host:</translation>
    </message>
    <message id="DLG_SH_EXPORT_SHAREPOINT_ADVANCED_PROXY_PORT">
        <source>Port:</source>
        <extracomment>dialog IDD_SH_EXPORT_SHAREPOINT_ADVANCED</extracomment>
        <translation>Port:</translation>
    </message>
    <message id="DLG_SH_EXPORT_SHAREPOINT_ADVANCED_CERTIFICATE">
        <source>Trusted certificates (PEM file):</source>
        <extracomment>dialog IDD_SH_EXPORT_SHAREPOINT_ADVANCED</extracomment>
        <translation>Trusted certificates (PEM file):</translation>
    </message>
    <message id="DLG_SH_EXPORT_SHAREPOINT_ADVANCED_CERTIFICATE_BROWSE">
        <source>Bro&amp;wse...</source>
        <extracomment>dialog IDD_SH_EXPORT_SHAREPOINT_ADVANCED</extracomment>
        <translation>Bro&amp;wse...</translation>
    </message>
    <message id="DLG_SH_BROWSE_FOR_FOLDER_TITLE">
        <source>Choose a Folder</source>
        <extracomment>dialog IDD_SH_BROWSE_FOR_FOLDER</extracomment>
        <translation>Choose a Folder</translation>
    </message>
    <message id="DLG_SH_BROWSE_FOR_FOLDER_NEW_FOLDER">
        <source>&amp;Make New Folder</source>
        <extracomment>dialog IDD_SH_BROWSE_FOR_FOLDER</extracomment>
        <translation>&amp;Make New Folder</translation>
    </message>
    <message id="DLG_SH_EXPORT_SHAREPOINT_BROWSE_TITLE">
        <source>Choose a Folder</source>
        <extracomment>dialog IDD_SH_EXPORT_SHAREPOINT_BROWSE</extracomment>
        <translation>Choose a Folder</translation>
    </message>
    <message id="DLG_SH_EXPORT_FIELDS_MAPPING_TITLE">
        <source>Field Mapping</source>
        <extracomment>dialog IDD_SH_EXPORT_FIELDS_MAPPING</extracomment>
        <translation>Field Mapping</translation>
    </message>
    <message id="DLG_SH_EXPORT_FIELDS_MAPPING_SHOW_ALL">
        <source>Show &amp;all columns</source>
        <extracomment>dialog IDD_SH_EXPORT_FIELDS_MAPPING</extracomment>
        <translation>Show &amp;all columns</translation>
    </message>
    <message id="DLG_SH_EXPORT_FIELDS_MAPPING_UNUSED">
        <source>&amp;Table...</source>
        <extracomment>dialog IDD_SH_EXPORT_FIELDS_MAPPING</extracomment>
        <translation>&amp;Table...</translation>
    </message>
    <message id="DLG_SH_EXPORT_SHAREPOINT_TITLE">
        <source>Web Service</source>
        <extracomment>dialog IDD_SH_EXPORT_SHAREPOINT</extracomment>
        <translation>Web Service</translation>
    </message>
    <message id="DLG_SH_EXPORT_SHAREPOINT_SERVER">
        <source>Server</source>
        <extracomment>dialog IDD_SH_EXPORT_SHAREPOINT</extracomment>
        <translation>Server</translation>
    </message>
    <message id="DLG_SH_EXPORT_SHAREPOINT_ADDRESS">
        <source>Address:</source>
        <extracomment>dialog IDD_SH_EXPORT_SHAREPOINT</extracomment>
        <translation>Address:</translation>
    </message>
    <message id="DLG_SH_EXPORT_SHAREPOINT_CONNECT">
        <source>&amp;Connect</source>
        <extracomment>dialog IDD_SH_EXPORT_SHAREPOINT</extracomment>
        <translation>&amp;Connect</translation>
    </message>
    <message id="DLG_SH_EXPORT_SHAREPOINT_ADVANCED">
        <source>A&amp;dvanced...</source>
        <extracomment>dialog IDD_SH_EXPORT_SHAREPOINT</extracomment>
        <translation>A&amp;dvanced...</translation>
    </message>
    <message id="DLG_SH_EXPORT_SHAREPOINT_LIBRARY">
        <source>Library:</source>
        <extracomment>dialog IDD_SH_EXPORT_SHAREPOINT</extracomment>
        <translation>Library:</translation>
    </message>
    <message id="DLG_SH_EXPORT_SHAREPOINT_CONTENT_TYPE">
        <source>Content type:</source>
        <extracomment>dialog IDD_SH_EXPORT_SHAREPOINT</extracomment>
        <translation>Content type:</translation>
    </message>
    <message id="DLG_SH_EXPORT_SHAREPOINT_FOLDER">
        <source>Folder:</source>
        <extracomment>dialog IDD_SH_EXPORT_SHAREPOINT</extracomment>
        <translation>Folder:</translation>
    </message>
    <message id="DLG_SH_EXPORT_SHAREPOINT_BROWSE">
        <source>&amp;Browse...</source>
        <extracomment>dialog IDD_SH_EXPORT_SHAREPOINT</extracomment>
        <translation>&amp;Browse...</translation>
    </message>
    <message id="DLG_SH_EXPORT_SHAREPOINT_MAPPING">
        <source>Field &amp;Mapping...</source>
        <extracomment>dialog IDD_SH_EXPORT_SHAREPOINT</extracomment>
        <translation>Field &amp;Mapping...</translation>
    </message>
    <message id="DLG_SH_EXPORT_SHAREPOINT_FILES">
        <source>Documents and files</source>
        <extracomment>dialog IDD_SH_EXPORT_SHAREPOINT</extracomment>
        <translation>Documents and files</translation>
    </message>
    <message id="DLG_SH_EXPORT_SHAREPOINT_CORRECT">
        <source>Export &amp;correct documents</source>
        <extracomment>dialog IDD_SH_EXPORT_SHAREPOINT</extracomment>
        <translation>Export &amp;correct documents</translation>
    </message>
    <message id="DLG_SH_EXPORT_SHAREPOINT_ERRONEOUS">
        <source>Export documents with e&amp;rrors</source>
        <extracomment>dialog IDD_SH_EXPORT_SHAREPOINT</extracomment>
        <translation>Export documents with e&amp;rrors</translation>
    </message>
    <message id="DLG_SH_EXPORT_SHAREPOINT_REDACT">
        <source>Black out &amp;fields</source>
        <extracomment>dialog IDD_SH_EXPORT_SHAREPOINT</extracomment>
        <translation>Black out &amp;fields</translation>
    </message>
    <message id="DLG_SH_EXPORT_SHAREPOINT_REDACT_FIELDS">
        <source>Fi&amp;elds...</source>
        <extracomment>dialog IDD_SH_EXPORT_SHAREPOINT</extracomment>
        <translation>Fi&amp;elds...</translation>
    </message>
    <message id="DLG_SH_EXPORT_SHAREPOINT_NAMING">
        <source>File &amp;Naming...</source>
        <extracomment>dialog IDD_SH_EXPORT_SHAREPOINT</extracomment>
        <translation>File &amp;Naming...</translation>
    </message>
    <message id="DLG_SH_EXPORT_SHAREPOINT_IMAGE_FORMAT">
        <source>&amp;Image Format...</source>
        <extracomment>dialog IDD_SH_EXPORT_SHAREPOINT</extracomment>
        <translation>&amp;Image Format...</translation>
    </message>
    <message id="DLG_SH_EXPORT_SHAREPOINT_IMAGES_TITLE">
        <source>Files</source>
        <extracomment>dialog IDD_SH_EXPORT_SHAREPOINT_IMAGES</extracomment>
        <translation>Files</translation>
    </message>
    <message id="DLG_SH_EXPORT_SHAREPOINT_IMAGES_REDACT">
        <source>Black out &amp;fields</source>
        <extracomment>dialog IDD_SH_EXPORT_SHAREPOINT_IMAGES</extracomment>
        <translation>Black out &amp;fields</translation>
    </message>
    <message id="DLG_SH_EXPORT_SHAREPOINT_IMAGES_REDACT_FIELDS">
        <source>Fi&amp;elds...</source>
        <extracomment>dialog IDD_SH_EXPORT_SHAREPOINT_IMAGES</extracomment>
        <translation>Fi&amp;elds...</translation>
    </message>
    <message id="DLG_SH_EXPORT_SHAREPOINT_IMAGES_NAMING">
        <source>File &amp;Naming...</source>
        <extracomment>dialog IDD_SH_EXPORT_SHAREPOINT_IMAGES</extracomment>
        <translation>File &amp;Naming...</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB_TITLE">
        <source>Export to a Database</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB</extracomment>
        <translation>Export to a Database</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB_CONNECTION">
        <source>Connection:</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB</extracomment>
        <translation>Connection:</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB_BUILD">
        <source>&amp;Build...</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB</extracomment>
        <translation>&amp;Build...</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB_SCHEMA">
        <source>&amp;Schema:</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB</extracomment>
        <translation>&amp;Schema:</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB_REFRESH">
        <source>&amp;Refresh</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB</extracomment>
        <translation>&amp;Refresh</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB_TEST">
        <source>&amp;Test Connection</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB</extracomment>
        <translation>&amp;Test Connection</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB_MAPPING">
        <source>Field &amp;Mapping...</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB</extracomment>
        <translation>Field &amp;Mapping...</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB_PREPARE">
        <source>&amp;Prepare Database</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB</extracomment>
        <translation>&amp;Prepare Database</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB_IMAGES">
        <source>Export page &amp;images</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB</extracomment>
        <translation>Export page &amp;images</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB_TO_FOLDER">
        <source>Save as &amp;files in the folder:</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB</extracomment>
        <translation>Save as &amp;files in the folder:</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB_BROWSE">
        <source>B&amp;rowse...</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB</extracomment>
        <translation>B&amp;rowse...</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB_TO_DATABASE">
        <source>Store in the &amp;database</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB</extracomment>
        <translation>Store in the &amp;database</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB_IMAGE_FORMAT">
        <source>Image &amp;Format...</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB</extracomment>
        <translation>Image &amp;Format...</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB_REDACT">
        <source>Re&amp;dact sensitive data</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB</extracomment>
        <translation>Re&amp;dact sensitive data</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB_REDACT_FIELDS">
        <source>F&amp;ields...</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB</extracomment>
        <translation>F&amp;ields...</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB_CORRECT">
        <source>Export &amp;correct documents</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB</extracomment>
        <translation>Export &amp;correct documents</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB_ERRONEOUS">
        <source>Export documents with &amp;errors</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB</extracomment>
        <translation>Export documents with &amp;errors</translation>
    </message>
    <message id="DLG_SH_EXPORT_DB_CONNECTION_TITLE">
        <source>Database Connection</source>
        <extracomment>dialog IDD_SH_EXPORT_DB_CONNECTION</extracomment>
        <translation>Database Connection</translation>
    </message>
    <message id="DLG_SH_EXPORT_DB_CONNECTION_CONNECTION">
        <source>Connection:</source>
        <extracomment>dialog IDD_SH_EXPORT_DB_CONNECTION</extracomment>
        <translation>Connection:</translation>
    </message>
    <message id="DLG_SH_EXPORT_DB_CONNECTION_BUILD">
        <source>&amp;Build...</source>
        <extracomment>dialog IDD_SH_EXPORT_DB_CONNECTION</extracomment>
        <translation>&amp;Build...</translation>
    </message>
    <message id="DLG_SH_EXPORT_DB_CONNECTION_SCHEMA">
        <source>&amp;Schema:</source>
        <extracomment>dialog IDD_SH_EXPORT_DB_CONNECTION</extracomment>
        <translation>&amp;Schema:</translation>
    </message>
    <message id="DLG_SH_EXPORT_DB_CONNECTION_REFRESH">
        <source>&amp;Refresh</source>
        <extracomment>dialog IDD_SH_EXPORT_DB_CONNECTION</extracomment>
        <translation>&amp;Refresh</translation>
    </message>
    <message id="DLG_SH_EXPORT_DB_CONNECTION_TEST">
        <source>&amp;Test Connection</source>
        <extracomment>dialog IDD_SH_EXPORT_DB_CONNECTION</extracomment>
        <translation>&amp;Test Connection</translation>
    </message>
    <message id="DLG_SH_EXPORT_DB_CONNECTION_MAPPING">
        <source>Field &amp;Mapping...</source>
        <extracomment>dialog IDD_SH_EXPORT_DB_CONNECTION</extracomment>
        <translation>Field &amp;Mapping...</translation>
    </message>
    <message id="DLG_SH_EXPORT_DB_CONNECTION_PREPARE">
        <source>&amp;Prepare Database</source>
        <extracomment>dialog IDD_SH_EXPORT_DB_CONNECTION</extracomment>
        <translation>&amp;Prepare Database</translation>
    </message>
    <message id="DLG_SH_DATABASE_EXPORT_IMAGES_FILE_TITLE">
        <source>Page Images</source>
        <extracomment>dialog IDD_SH_DATABASE_EXPORT_IMAGES_FILE</extracomment>
        <translation>Page Images</translation>
    </message>
    <message id="DLG_SH_DATABASE_EXPORT_IMAGES_FILE_TO_FOLDER">
        <source>Save as &amp;files in the folder:</source>
        <extracomment>dialog IDD_SH_DATABASE_EXPORT_IMAGES_FILE</extracomment>
        <translation>Save as &amp;files in the folder:</translation>
    </message>
    <message id="DLG_SH_DATABASE_EXPORT_IMAGES_FILE_BROWSE">
        <source>B&amp;rowse...</source>
        <extracomment>dialog IDD_SH_DATABASE_EXPORT_IMAGES_FILE</extracomment>
        <translation>B&amp;rowse...</translation>
    </message>
    <message id="DLG_SH_DATABASE_EXPORT_IMAGES_FILE_TO_DATABASE">
        <source>Store in the &amp;database</source>
        <extracomment>dialog IDD_SH_DATABASE_EXPORT_IMAGES_FILE</extracomment>
        <translation>Store in the &amp;database</translation>
    </message>
    <message id="DLG_SH_DATABASE_EXPORT_IMAGES_FILE_GROUPING">
        <source>One file for documents of the same &amp;name</source>
        <extracomment>dialog IDD_SH_DATABASE_EXPORT_IMAGES_FILE</extracomment>
        <translation>One file for documents of the same &amp;name</translation>
    </message>
    <message id="DLG_SH_DATABASE_EXPORT_IMAGES_FILE_REDACT">
        <source>Re&amp;dact sensitive data</source>
        <extracomment>dialog IDD_SH_DATABASE_EXPORT_IMAGES_FILE</extracomment>
        <translation>Re&amp;dact sensitive data</translation>
    </message>
    <message id="DLG_SH_DATABASE_EXPORT_IMAGES_FILE_REDACT_FIELDS">
        <source>F&amp;ields...</source>
        <extracomment>dialog IDD_SH_DATABASE_EXPORT_IMAGES_FILE</extracomment>
        <translation>F&amp;ields...</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_SCRIPT_EXPORT_TITLE">
        <source>Export with a Script</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_SCRIPT_EXPORT</extracomment>
        <translation>Export with a Script</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_SCRIPT_EXPORT_LANGUAGE">
        <source>Language:</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_SCRIPT_EXPORT</extracomment>
        <translation>Language:</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_SCRIPT_EXPORT_JSCRIPT">
        <source>&amp;JScript</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_SCRIPT_EXPORT</extracomment>
        <translation>&amp;JScript</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_SCRIPT_EXPORT_VBSCRIPT">
        <source>&amp;VBScript</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_SCRIPT_EXPORT</extracomment>
        <translation>&amp;VBScript</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_SCRIPT_EXPORT_EDIT">
        <source>&amp;Edit Script...</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_SCRIPT_EXPORT</extracomment>
        <translation>&amp;Edit Script...</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_SCRIPT_EXPORT_CORRECT">
        <source>Export &amp;correct documents</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_SCRIPT_EXPORT</extracomment>
        <translation>Export &amp;correct documents</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_SCRIPT_EXPORT_ERRONEOUS">
        <source>Export documents with &amp;errors</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_SCRIPT_EXPORT</extracomment>
        <translation>Export documents with &amp;errors</translation>
    </message>
    <message id="DLG_SH_EXPORT_SCRIPT_TITLE">
        <source>Export Script</source>
        <extracomment>dialog IDD_SH_EXPORT_SCRIPT</extracomment>
        <translation>Export Script</translation>
    </message>
    <message id="DLG_SH_EXPORT_SCRIPT_LANGUAGE">
        <source>Language:</source>
        <extracomment>dialog IDD_SH_EXPORT_SCRIPT</extracomment>
        <translation>Language:</translation>
    </message>
    <message id="DLG_SH_EXPORT_SCRIPT_JSCRIPT">
        <source>&amp;JScript</source>
        <extracomment>dialog IDD_SH_EXPORT_SCRIPT</extracomment>
        <translation>&amp;JScript</translation>
    </message>
    <message id="DLG_SH_EXPORT_SCRIPT_VBSCRIPT">
        <source>&amp;VBScript</source>
        <extracomment>dialog IDD_SH_EXPORT_SCRIPT</extracomment>
        <translation>&amp;VBScript</translation>
    </message>
    <message id="DLG_SH_EXPORT_SCRIPT_EDIT">
        <source>&amp;Edit Script...</source>
        <extracomment>dialog IDD_SH_EXPORT_SCRIPT</extracomment>
        <translation>&amp;Edit Script...</translation>
    </message>
    <message id="DLG_SH_EXPORT_PROFILE_SELECT_NAME_PAGE_TITLE">
        <source>Profile Name</source>
        <extracomment>dialog IDD_SH_EXPORT_PROFILE_SELECT_NAME_PAGE</extracomment>
        <translation>Profile Name</translation>
    </message>
    <message id="DLG_SH_EXPORT_PROFILE_SELECT_NAME_PAGE_NAME">
        <source>Profile &amp;name:</source>
        <extracomment>dialog IDD_SH_EXPORT_PROFILE_SELECT_NAME_PAGE</extracomment>
        <translation>Profile &amp;name:</translation>
    </message>
    <message id="DLG_SH_EXPORT_DESTINATION_TITLE">
        <source>Destination</source>
        <extracomment>dialog IDD_SH_EXPORT_DESTINATION</extracomment>
        <translation>Destination</translation>
    </message>
    <message id="DLG_SH_EXPORT_FILE_FORMAT_TITLE">
        <source>File Format</source>
        <extracomment>dialog IDD_SH_EXPORT_FILE_FORMAT</extracomment>
        <translation>File Format</translation>
    </message>
    <message id="DLG_SH_DATA_EXPORT_IMAGES_FILE_TITLE">
        <source>Page Images</source>
        <extracomment>dialog IDD_SH_DATA_EXPORT_IMAGES_FILE</extracomment>
        <translation>Page Images</translation>
    </message>
    <message id="DLG_SH_DATA_EXPORT_IMAGES_FILE_IN_EXPORT_FOLDER">
        <source>In the &amp;export folder</source>
        <extracomment>dialog IDD_SH_DATA_EXPORT_IMAGES_FILE</extracomment>
        <translation>In the &amp;export folder</translation>
    </message>
    <message id="DLG_SH_DATA_EXPORT_IMAGES_FILE_IN_FOLDER">
        <source>In the f&amp;older:</source>
        <extracomment>dialog IDD_SH_DATA_EXPORT_IMAGES_FILE</extracomment>
        <translation>In the f&amp;older:</translation>
    </message>
    <message id="DLG_SH_DATA_EXPORT_IMAGES_FILE_BROWSE">
        <source>B&amp;rowse...</source>
        <extracomment>dialog IDD_SH_DATA_EXPORT_IMAGES_FILE</extracomment>
        <translation>B&amp;rowse...</translation>
    </message>
    <message id="DLG_SH_DATA_EXPORT_IMAGES_FILE_DEFAULT_NAMES">
        <source>&amp;Default file names</source>
        <extracomment>dialog IDD_SH_DATA_EXPORT_IMAGES_FILE</extracomment>
        <translation>&amp;Default file names</translation>
    </message>
    <message id="DLG_SH_DATA_EXPORT_IMAGES_FILE_TEMPLATE_NAMES">
        <source>File names from a &amp;template:</source>
        <extracomment>dialog IDD_SH_DATA_EXPORT_IMAGES_FILE</extracomment>
        <translation>File names from a &amp;template:</translation>
    </message>
    <message id="DLG_SH_DATA_EXPORT_IMAGES_FILE_REDACT">
        <source>Re&amp;dact sensitive data</source>
        <extracomment>dialog IDD_SH_DATA_EXPORT_IMAGES_FILE</extracomment>
        <translation>Re&amp;dact sensitive data</translation>
    </message>
    <message id="DLG_SH_DATA_EXPORT_IMAGES_FILE_REDACT_FIELDS">
        <source>F&amp;ields...</source>
        <extracomment>dialog IDD_SH_DATA_EXPORT_IMAGES_FILE</extracomment>
        <translation>F&amp;ields...</translation>
    </message>
    <message id="DLG_SH_IMAGES_EXPORT_IMAGES_FILE_TITLE">
        <source>Image Files</source>
        <extracomment>dialog IDD_SH_IMAGES_EXPORT_IMAGES_FILE</extracomment>
        <translation>Image Files</translation>
    </message>
    <message id="DLG_SH_IMAGES_EXPORT_IMAGES_FILE_REDACT">
        <source>Re&amp;dact sensitive data</source>
        <extracomment>dialog IDD_SH_IMAGES_EXPORT_IMAGES_FILE</extracomment>
        <translation>Re&amp;dact sensitive data</translation>
    </message>
    <message id="DLG_SH_IMAGES_EXPORT_IMAGES_FILE_REDACT_FIELDS">
        <source>F&amp;ields...</source>
        <extracomment>dialog IDD_SH_IMAGES_EXPORT_IMAGES_FILE</extracomment>
        <translation>F&amp;ields...</translation>
    </message>
    <message id="DLG_SH_EXPORT_IMAGES_FILE_FORMAT_TITLE">
        <source>Image Format</source>
        <extracomment>dialog IDD_SH_EXPORT_IMAGES_FILE_FORMAT</extracomment>
        <translation>Image Format</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_FILE_LABEL2">
        <source>Data format:</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_FILE</extracomment>
        <translation>Data format:</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_FILE_FORMAT_SETTINGS">
        <source>Format &amp;Settings...</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_FILE</extracomment>
        <translation>Format &amp;Settings...</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_FILE_EXPORT_IMAGES">
        <source>Export page &amp;images</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_FILE</extracomment>
        <translation>Export page &amp;images</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_FILE_LABEL5">
        <source>Image format:</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_FILE</extracomment>
        <translation>Image format:</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_FILE_IMAGE_OPTIONS">
        <source>Image &amp;Options...</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_FILE</extracomment>
        <translation>Image &amp;Options...</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_FILE_REDACTION">
        <source>Black &amp;Out Fields...</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_FILE</extracomment>
        <translation>Black &amp;Out Fields...</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_FILE_CORRECT_DOCUMENTS">
        <source>Export &amp;correct documents</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_FILE</extracomment>
        <translation>Export &amp;correct documents</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_FILE_ERRONEOUS_DOCUMENTS">
        <source>Export documents with e&amp;rrors</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_FILE</extracomment>
        <translation>Export documents with e&amp;rrors</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_IMAGE_FILE_LABEL5">
        <source>Image format:</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_IMAGE_FILE</extracomment>
        <translation>Image format:</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_IMAGE_FILE_IMAGE_OPTIONS">
        <source>Image &amp;Options...</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_IMAGE_FILE</extracomment>
        <translation>Image &amp;Options...</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_IMAGE_FILE_REDACT">
        <source>Black out &amp;sensitive fields</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_IMAGE_FILE</extracomment>
        <translation>Black out &amp;sensitive fields</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_IMAGE_FILE_REDACTED_FIELDS">
        <source>&amp;Fields...</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_IMAGE_FILE</extracomment>
        <translation>&amp;Fields...</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_IMAGE_FILE_CORRECT_DOCUMENTS">
        <source>Export &amp;correct documents</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_IMAGE_FILE</extracomment>
        <translation>Export &amp;correct documents</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_IMAGE_FILE_ERRONEOUS_DOCUMENTS">
        <source>Export documents with e&amp;rrors</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_IMAGE_FILE</extracomment>
        <translation>Export documents with e&amp;rrors</translation>
    </message>
    <message id="DLG_SH_EXPORT_SETTINGS_DIALOG_EXTENSION_LABEL">
        <source>Export &amp;type:</source>
        <extracomment>dialog IDD_SH_EXPORT_SETTINGS_DIALOG_EXTENSION</extracomment>
        <translation>Export &amp;type:</translation>
    </message>
    <message id="DLG_SH_EXPORT_SETTINGS_DIALOG_SAVE_AS_TEMPLATE">
        <source>Save as &amp;Definition Settings...</source>
        <extracomment>dialog IDD_SH_EXPORT_SETTINGS_DIALOG</extracomment>
        <translation>Save as &amp;Definition Settings...</translation>
    </message>
    <message id="DLG_SH_EXPORT_FILE_DESTINATION_TITLE">
        <source>Export</source>
        <extracomment>dialog IDD_SH_EXPORT_FILE_DESTINATION</extracomment>
        <translation>Export</translation>
    </message>
    <message id="DLG_SH_EXPORT_FILE_DESTINATION_FOLDER">
        <source>Export &amp;into:</source>
        <extracomment>dialog IDD_SH_EXPORT_FILE_DESTINATION</extracomment>
        <translation>Export &amp;into:</translation>
    </message>
    <message id="DLG_SH_EXPORT_FILE_DESTINATION_BROWSE">
        <source>&amp;Browse...</source>
        <extracomment>dialog IDD_SH_EXPORT_FILE_DESTINATION</extracomment>
        <translation>&amp;Browse...</translation>
    </message>
    <message id="DLG_SH_EXPORT_FILE_DESTINATION_TYPE">
        <source>File &amp;type:</source>
        <extracomment>dialog IDD_SH_EXPORT_FILE_DESTINATION</extracomment>
        <translation>File &amp;type:</translation>
    </message>
    <message id="DLG_SH_EXPORT_FILE_DESTINATION_NAME">
        <source>File &amp;name:</source>
        <extracomment>dialog IDD_SH_EXPORT_FILE_DESTINATION</extracomment>
        <translation>File &amp;name:</translation>
    </message>
    <message id="DLG_SH_EXPORT_FILE_DESTINATION_SETTINGS">
        <source>&amp;Settings...</source>
        <extracomment>dialog IDD_SH_EXPORT_FILE_DESTINATION</extracomment>
        <translation>&amp;Settings...</translation>
    </message>
    <message id="DLG_SH_EXPORT_FILE_DESTINATION_EXPORT">
        <source>&amp;Export</source>
        <extracomment>dialog IDD_SH_EXPORT_FILE_DESTINATION</extracomment>
        <translation>&amp;Export</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_FILE_LAYOUT">
        <source>File &amp;layout:</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_FILE</extracomment>
        <translation>File &amp;layout:</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_IMAGE_FILE_LAYOUT">
        <source>File &amp;layout:</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_IMAGE_FILE</extracomment>
        <translation>File &amp;layout:</translation>
    </message>
    <message id="DLG_SH_EXPORT_DESTINATION_LAYOUT">
        <source>File &amp;layout:</source>
        <extracomment>dialog IDD_SH_EXPORT_DESTINATION</extracomment>
        <translation>File &amp;layout:</translation>
    </message>
    <message id="DLG_SH_IMAGES_EXPORT_IMAGES_FILE_LAYOUT">
        <source>File &amp;layout:</source>
        <extracomment>dialog IDD_SH_IMAGES_EXPORT_IMAGES_FILE</extracomment>
        <translation>File &amp;layout:</translation>
    </message>
    <message id="DLG_SH_DATA_EXPORT_IMAGES_FILE_NAMING_OPTIONS">
        <source>&amp;Options...</source>
        <extracomment>dialog IDD_SH_DATA_EXPORT_IMAGES_FILE</extracomment>
        <translation>&amp;Options...</translation>
    </message>
    <message id="DLG_SH_LANG_SIMPLE_ADVANCED_PARTICIPATING">
        <source>&amp;Recognized characters...</source>
        <extracomment>dialog IDD_SH_LANG_SIMPLE_ADVANCED</extracomment>
        <translation>&amp;Recognized characters...</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_SET_TITLE">
        <source>Recognized Characters</source>
        <extracomment>dialog IDD_SH_LANGUAGE_SET</extracomment>
        <translation>Recognized Characters</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_SET_CHARACTERS">
        <source>&amp;Characters the language can recognize:</source>
        <extracomment>dialog IDD_SH_LANGUAGE_SET</extracomment>
        <translation>&amp;Characters the language can recognize:</translation>
    </message>
    <message id="DLG_SH_LANGUAGE_SET_COUNT">
        <source>Number of characters:</source>
        <extracomment>dialog IDD_SH_LANGUAGE_SET</extracomment>
        <translation>Number of characters:</translation>
    </message>
    <message id="DLG_SH_ADD_REG_PARAM_WITH_COMBO_TITLE">
        <source>Add Registration Parameter</source>
        <extracomment>dialog IDD_SH_ADD_REG_PARAM_WITH_COMBO</extracomment>
        <translation>Add Registration Parameter</translation>
    </message>
    <message id="DLG_SH_ADD_REG_PARAM_WITH_COMBO_RADIO2362">
        <source>A parameter of the batch &amp;type (* required):</source>
        <extracomment>dialog IDD_SH_ADD_REG_PARAM_WITH_COMBO</extracomment>
        <translation>A parameter of the batch &amp;type (* required):</translation>
    </message>
    <message id="DLG_SH_ADD_REG_PARAM_WITH_COMBO_RADIO2307">
        <source>A &amp;new parameter:</source>
        <extracomment>dialog IDD_SH_ADD_REG_PARAM_WITH_COMBO</extracomment>
        <translation>A &amp;new parameter:</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB_IMAGE_NAMING">
        <source>File &amp;Names...</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB</extracomment>
        <translation>File &amp;Names...</translation>
    </message>
    <message id="DLG_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB_IMAGE_NAME">
        <source>Image file names:</source>
        <extracomment>dialog IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_DB</extracomment>
        <translation>Image file names:</translation>
    </message>
    <message id="DLG_SH_EXPORT_DATA_FORMAT_OPTIONS_VALUES_GROUP">
        <source>Records and values</source>
        <extracomment>dialog IDD_SH_EXPORT_DATA_FORMAT_OPTIONS</extracomment>
        <translation>Records and values</translation>
    </message>
    <message id="DLG_SH_EXPORT_DATA_FORMAT_OPTIONS_PER_ROW">
        <source>One &amp;record per table row</source>
        <extracomment>dialog IDD_SH_EXPORT_DATA_FORMAT_OPTIONS</extracomment>
        <translation>One &amp;record per table row</translation>
    </message>
    <message id="DLG_SH_EXPORT_DATA_FORMAT_OPTIONS_TYPED">
        <source>&amp;Values in the file's own types</source>
        <extracomment>dialog IDD_SH_EXPORT_DATA_FORMAT_OPTIONS</extracomment>
        <translation>&amp;Values in the file's own types</translation>
    </message>
</context>
</TS>
