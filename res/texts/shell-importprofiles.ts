<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_SH_BATCH_CREATION_DESCRIPTION_CAPTION">
        <source>Batches by Description Files</source>
        <extracomment>caption of the dialog</extracomment>
        <translation>Batches by Description Files</translation>
    </message>
    <message id="MSG_SH_BATCH_CREATION_DESCRIPTION_EXTENSION">
        <source>File &amp;extension:</source>
        <extracomment>label of the description files' extension</extracomment>
        <translation>File &amp;extension:</translation>
    </message>
    <message id="MSG_SH_BATCH_CREATION_DESCRIPTION_FILE_FORMAT_EMPTY">
        <source>Empty file</source>
        <extracomment>description file format</extracomment>
        <translation>Empty file</translation>
    </message>
    <message id="MSG_SH_BATCH_CREATION_DESCRIPTION_FILE_FORMAT_EMPTY_EXTENSION">
        <source>end</source>
        <extracomment>default extension of empty description files</extracomment>
        <translation>end</translation>
    </message>
    <message id="MSG_SH_BATCH_CREATION_DESCRIPTION_FILE_FORMAT_XML">
        <source>XML file</source>
        <extracomment>description file format</extracomment>
        <translation>XML file</translation>
    </message>
    <message id="MSG_SH_BATCH_CREATION_DESCRIPTION_FILE_FORMAT_XML_EXTENSION">
        <source>xml</source>
        <extracomment>default extension of XML description files</extracomment>
        <translation>xml</translation>
    </message>
    <message id="MSG_SH_BATCH_CREATION_DESCRIPTION_FILE_FORMAT_CAPTIVA">
        <source>Scanner station file (first kind)</source>
        <extracomment>description file format of another scanning station</extracomment>
        <translation>Scanner station file (first kind)</translation>
    </message>
    <message id="MSG_SH_BATCH_CREATION_DESCRIPTION_FILE_FORMAT_CAPTIVA_EXTENSION">
        <source>idx</source>
        <extracomment>default extension of that format</extracomment>
        <translation>idx</translation>
    </message>
    <message id="MSG_SH_BATCH_CREATION_DESCRIPTION_FILE_FORMAT_KODAK">
        <source>Scanner station file (second kind)</source>
        <extracomment>description file format of another scanning station</extracomment>
        <translation>Scanner station file (second kind)</translation>
    </message>
    <message id="MSG_SH_BATCH_CREATION_DESCRIPTION_FILE_FORMAT_KODAK_EXTENSION">
        <source>txt</source>
        <extracomment>default extension of that format</extracomment>
        <translation>txt</translation>
    </message>
    <message id="MSG_SH_BATCH_CREATION_DESCRIPTION_FORMAT">
        <source>&amp;Format:</source>
        <extracomment>label of the description file format</extracomment>
        <translation>&amp;Format:</translation>
    </message>
    <message id="MSG_SH_BATCH_CREATION_IMAGES_PER_BATCH">
        <source>&amp;Images per batch:</source>
        <extracomment>label of the range, for example 2-5</extracomment>
        <translation>&amp;Images per batch:</translation>
    </message>
    <message id="MSG_SH_BATCH_CREATION_SEVERAL_CAPTION">
        <source>Images per Batch</source>
        <extracomment>caption of the dialog</extracomment>
        <translation>Images per Batch</translation>
    </message>
    <message id="MSG_SH_BATCH_CREATION_SUBFOLDER_CAPTION">
        <source>Batches from Subfolders</source>
        <extracomment>caption of the dialog</extracomment>
        <translation>Batches from Subfolders</translation>
    </message>
    <message id="MSG_SH_BATCH_CREATION_SUBFOLDER_MASK">
        <source>Subfolder &amp;mask:</source>
        <extracomment>label of the mask of subfolder names</extracomment>
        <translation>Subfolder &amp;mask:</translation>
    </message>
    <message id="MSG_SH_BATCH_NAME_BATCH_TYPE">
        <source>%1 (%2)</source>
        <extracomment>%1: batch name; %2: its batch type</extracomment>
        <translation>%1 (%2)</translation>
    </message>
    <message id="MSG_SH_BROWSE_BUTTON">
        <source>Browse...</source>
        <extracomment>button that chooses a folder</extracomment>
        <translation>Browse...</translation>
    </message>
    <message id="MSG_SH_BROWSE_FOR_EXCEPTIONS_FOLDER_PROMPT">
        <source>Choose the folder for files that could not be imported</source>
        <extracomment>folder dialog prompt</extracomment>
        <translation>Choose the folder for files that could not be imported</translation>
    </message>
    <message id="MSG_SH_BROWSE_FOR_HOT_FOLDER_PROMPT">
        <source>Choose the folder to watch</source>
        <extracomment>folder dialog prompt</extracomment>
        <translation>Choose the folder to watch</translation>
    </message>
    <message id="MSG_SH_BROWSE_FOR_PROCESSED_FOLDER_PROMPT">
        <source>Choose the folder for imported files</source>
        <extracomment>folder dialog prompt</extracomment>
        <translation>Choose the folder for imported files</translation>
    </message>
    <message id="MSG_SH_DEFAULT_BATCH_TYPE_NAME">
        <source>Default</source>
        <extracomment>the project's own batch type</extracomment>
        <translation>Default</translation>
    </message>
    <message id="MSG_SH_DIRECTORY_NAME_CANT_BE_RELATIVE">
        <source>The folder must be given with its full path.</source>
        <extracomment>refusal</extracomment>
        <translation>The folder must be given with its full path.</translation>
    </message>
    <message id="MSG_SH_DIRECTORY_NAME_DOESNOT_EXISTS">
        <source>The folder &quot;%1&quot; does not exist.</source>
        <extracomment>%1: the folder</extracomment>
        <translation>The folder &quot;%1&quot; does not exist.</translation>
    </message>
    <message id="MSG_SH_DIRECTORY_NAME_EMPTY">
        <source>Enter a folder.</source>
        <extracomment>refusal</extracomment>
        <translation>Enter a folder.</translation>
    </message>
    <message id="MSG_SH_DIRECTORY_NAME_INVALID">
        <source>This is not a valid folder name.</source>
        <extracomment>refusal</extracomment>
        <translation>This is not a valid folder name.</translation>
    </message>
    <message id="MSG_SH_DIRECTORY_NAME_LEAVES_HOT_FOLDER">
        <source>A relative folder lies below the watched folder and may not leave it (&quot;..&quot;).</source>
        <extracomment>refusal</extracomment>
        <translation>A relative folder lies below the watched folder and may not leave it (&quot;..&quot;).</translation>
    </message>
    <message id="MSG_SH_DIRECTORY_NAME_SAME_AS_HOT_FOLDER">
        <source>This folder is the watched folder itself. Choose another one.</source>
        <extracomment>refusal</extracomment>
        <translation>This folder is the watched folder itself. Choose another one.</translation>
    </message>
    <message id="MSG_SH_FTP_ANONYMOUS">
        <source>&amp;Anonymous login</source>
        <extracomment>check box</extracomment>
        <translation>&amp;Anonymous login</translation>
    </message>
    <message id="MSG_SH_FTP_PASSWORD">
        <source>&amp;Password:</source>
        <extracomment>label</extracomment>
        <translation>&amp;Password:</translation>
    </message>
    <message id="MSG_SH_FTP_PLAIN">
        <source>Plain FTP &amp;without encryption</source>
        <extracomment>check box</extracomment>
        <translation>Plain FTP &amp;without encryption</translation>
    </message>
    <message id="MSG_SH_FTP_PLAIN_WARNING">
        <source>Without encryption the user name, the password and every file cross the network in the clear. Use it only with a server that offers no TLS, on a network you trust.</source>
        <extracomment>warning beside the check box</extracomment>
        <translation>Without encryption the user name, the password and every file cross the network in the clear. Use it only with a server that offers no TLS, on a network you trust.</translation>
    </message>
    <message id="MSG_SH_FTP_SETTINGS_BUTTON">
        <source>FTP Login...</source>
        <extracomment>button that opens the FTP login of the watched folder</extracomment>
        <translation>FTP Login...</translation>
    </message>
    <message id="MSG_SH_FTP_SETTINGS_CAPTION">
        <source>FTP Login</source>
        <extracomment>caption of the dialog</extracomment>
        <translation>FTP Login</translation>
    </message>
    <message id="MSG_SH_FTP_USER">
        <source>&amp;User name:</source>
        <extracomment>label</extracomment>
        <translation>&amp;User name:</translation>
    </message>
    <message id="MSG_SH_HF_BATCH_CREATION_GROUP">
        <source>Batches are made</source>
        <extracomment>group of the batch creation mode</extracomment>
        <translation>Batches are made</translation>
    </message>
    <message id="MSG_SH_HF_BATCH_CREATION_SETTINGS">
        <source>Settings...</source>
        <extracomment>button of the batch creation mode's settings</extracomment>
        <translation>Settings...</translation>
    </message>
    <message id="MSG_SH_HF_BATCH_TYPE_LABEL">
        <source>Batch &amp;type:</source>
        <extracomment>label</extracomment>
        <translation>Batch &amp;type:</translation>
    </message>
    <message id="MSG_SH_HF_CHECK_PERIODICALLY">
        <source>&amp;Check the folder every</source>
        <extracomment>check box before the period</extracomment>
        <translation>&amp;Check the folder every</translation>
    </message>
    <message id="MSG_SH_HF_CHOOSE_BATCH">
        <source>Choose...</source>
        <extracomment>button that chooses an existing batch</extracomment>
        <translation>Choose...</translation>
    </message>
    <message id="MSG_SH_HF_CHOOSE_BATCH_CAPTION">
        <source>Choose a Batch</source>
        <extracomment>caption of the list of batches</extracomment>
        <translation>Choose a Batch</translation>
    </message>
    <message id="MSG_SH_HF_DELETE_PROCESSED">
        <source>&amp;Delete imported files</source>
        <extracomment>radio button</extracomment>
        <translation>&amp;Delete imported files</translation>
    </message>
    <message id="MSG_SH_HF_DESTINATION_EXISTING">
        <source>Into an &amp;existing batch:</source>
        <extracomment>radio button</extracomment>
        <translation>Into an &amp;existing batch:</translation>
    </message>
    <message id="MSG_SH_HF_DESTINATION_GROUP">
        <source>Where the files go</source>
        <extracomment>group</extracomment>
        <translation>Where the files go</translation>
    </message>
    <message id="MSG_SH_HF_DESTINATION_NEW">
        <source>Into &amp;new batches</source>
        <extracomment>radio button</extracomment>
        <translation>Into &amp;new batches</translation>
    </message>
    <message id="MSG_SH_HF_DESTINATION_NONE">
        <source>Into the batch &amp;open at the time</source>
        <extracomment>radio button</extracomment>
        <translation>Into the batch &amp;open at the time</translation>
    </message>
    <message id="MSG_SH_HF_EXCEPTIONS_FOLDER">
        <source>Move files that could not be imported &amp;to:</source>
        <extracomment>radio button</extracomment>
        <translation>Move files that could not be imported &amp;to:</translation>
    </message>
    <message id="MSG_SH_HF_EXCEPTIONS_GROUP">
        <source>Files that could not be imported</source>
        <extracomment>group</extracomment>
        <translation>Files that could not be imported</translation>
    </message>
    <message id="MSG_SH_HF_EXCEPTIONS_OPTION">
        <source>Keep the &amp;reason beside each file</source>
        <extracomment>check box</extracomment>
        <translation>Keep the &amp;reason beside each file</translation>
    </message>
    <message id="MSG_SH_HF_MOVE_PROCESSED">
        <source>&amp;Move imported files to:</source>
        <extracomment>radio button</extracomment>
        <translation>&amp;Move imported files to:</translation>
    </message>
    <message id="MSG_SH_HF_NO_EXCEPTIONS_FOLDER">
        <source>Leave them in the &amp;standard folder</source>
        <extracomment>radio button</extracomment>
        <translation>Leave them in the &amp;standard folder</translation>
    </message>
    <message id="MSG_SH_HF_PRIORITY_LABEL">
        <source>&amp;Priority:</source>
        <extracomment>label</extracomment>
        <translation>&amp;Priority:</translation>
    </message>
    <message id="MSG_SH_HF_PROCESSED_GROUP">
        <source>Imported files</source>
        <extracomment>group</extracomment>
        <translation>Imported files</translation>
    </message>
    <message id="MSG_SH_HF_PROFILE_NAME">
        <source>Hot folder %1</source>
        <extracomment>%1: the watched folder</extracomment>
        <translation>Hot folder %1</translation>
    </message>
    <message id="MSG_SH_HF_REGISTRATION_PARAMETERS">
        <source>Registration Parameters...</source>
        <extracomment>button</extracomment>
        <translation>Registration Parameters...</translation>
    </message>
    <message id="MSG_SH_HF_SECONDS_SUFFIX">
        <source> s</source>
        <extracomment>unit after the period, seconds</extracomment>
        <translation> s</translation>
    </message>
    <message id="MSG_SH_HOTFOLDER_CANT_FIND_FOLDER">
        <source>The folder &quot;%1&quot; cannot be found.</source>
        <extracomment>%1: the watched folder, without any login</extracomment>
        <translation>The folder &quot;%1&quot; cannot be found.</translation>
    </message>
    <message id="MSG_SH_HOT_FOLDER_PROPERTIES_STRING">
        <source>Hot Folder Properties</source>
        <extracomment>caption of the property sheet</extracomment>
        <translation>Hot Folder Properties</translation>
    </message>
    <message id="MSG_SH_IMPORT_DELETE_PROFILE_CONFIRM">
        <source>Delete the selected import profiles?</source>
        <extracomment>question</extracomment>
        <translation>Delete the selected import profiles?</translation>
    </message>
    <message id="MSG_SH_IMPORT_MAKE_COPY_PROFILE">
        <source>Copy of %1</source>
        <extracomment>%1: the profile copied</extracomment>
        <translation>Copy of %1</translation>
    </message>
    <message id="MSG_SH_IMPORT_MAKE_COPY_PROFILE_ADDITIONAL">
        <source> (%1)</source>
        <extracomment>%1: a number that makes the copy's name unique</extracomment>
        <translation> (%1)</translation>
    </message>
    <message id="MSG_SH_IMPORT_PREPROCESSING_FLAG_F">
        <source>Leave &amp;blank pages out</source>
        <extracomment>image loading option of hot folders</extracomment>
        <translation>Leave &amp;blank pages out</translation>
    </message>
    <message id="MSG_SH_IMPORT_PROFILES_CAPTION">
        <source>Image Import Profiles</source>
        <extracomment>caption of the management dialog</extracomment>
        <translation>Image Import Profiles</translation>
    </message>
    <message id="MSG_SH_IMPORT_PROFILE_COMMENT_LABEL">
        <source>&amp;Comment:</source>
        <extracomment>label</extracomment>
        <translation>&amp;Comment:</translation>
    </message>
    <message id="MSG_SH_IMPORT_PROFILE_COPY">
        <source>&amp;Copy</source>
        <extracomment>button</extracomment>
        <translation>&amp;Copy</translation>
    </message>
    <message id="MSG_SH_IMPORT_PROFILE_DELETE">
        <source>&amp;Delete</source>
        <extracomment>button</extracomment>
        <translation>&amp;Delete</translation>
    </message>
    <message id="MSG_SH_IMPORT_PROFILE_EDIT">
        <source>&amp;Edit...</source>
        <extracomment>button</extracomment>
        <translation>&amp;Edit...</translation>
    </message>
    <message id="MSG_SH_IMPORT_PROFILE_FOLDER_LABEL">
        <source>&amp;Watched folder:</source>
        <extracomment>label</extracomment>
        <translation>&amp;Watched folder:</translation>
    </message>
    <message id="MSG_SH_IMPORT_PROFILE_GENERAL_PAGE">
        <source>General</source>
        <extracomment>page title</extracomment>
        <translation>General</translation>
    </message>
    <message id="MSG_SH_IMPORT_PROFILE_HF_OPTIONS_PAGE">
        <source>Hot Folder</source>
        <extracomment>page title</extracomment>
        <translation>Hot Folder</translation>
    </message>
    <message id="MSG_SH_IMPORT_PROFILE_NAME_LABEL">
        <source>&amp;Name:</source>
        <extracomment>label</extracomment>
        <translation>&amp;Name:</translation>
    </message>
    <message id="MSG_SH_IMPORT_PROFILE_NEW">
        <source>&amp;New...</source>
        <extracomment>button</extracomment>
        <translation>&amp;New...</translation>
    </message>
    <message id="MSG_SH_IMPORT_PROFILE_OPEN_FOLDER">
        <source>&amp;Open Folder</source>
        <extracomment>button</extracomment>
        <translation>&amp;Open Folder</translation>
    </message>
    <message id="MSG_SH_IMPORT_PROFILE_PREPROCESSING_PAGE">
        <source>Preprocessing</source>
        <extracomment>page title</extracomment>
        <translation>Preprocessing</translation>
    </message>
    <message id="MSG_SH_IMPORT_PROFILE_PURGE_PAGE">
        <source>After Import</source>
        <extracomment>page title</extracomment>
        <translation>After Import</translation>
    </message>
    <message id="MSG_SH_IMPORT_PROFILE_SCANNER_LABEL">
        <source>Scanner:</source>
        <extracomment>label</extracomment>
        <translation>Scanner:</translation>
    </message>
    <message id="MSG_SH_IMPORT_PROFILE_SCANNER_PAGE">
        <source>Scanner</source>
        <extracomment>page title</extracomment>
        <translation>Scanner</translation>
    </message>
    <message id="MSG_SH_IMPORT_PROFILE_SCANNER_SETTINGS_BUTTON">
        <source>Scanner &amp;Settings...</source>
        <extracomment>button</extracomment>
        <translation>Scanner &amp;Settings...</translation>
    </message>
    <message id="MSG_SH_IMPORT_PROFILE_SECOND_OPTION_OFF">
        <source>Scan with the settings &amp;as they are</source>
        <extracomment>radio button</extracomment>
        <translation>Scan with the settings &amp;as they are</translation>
    </message>
    <message id="MSG_SH_IMPORT_PROFILE_SECOND_OPTION_ON">
        <source>Scan with the settings of the &amp;last scan</source>
        <extracomment>radio button</extracomment>
        <translation>Scan with the settings of the &amp;last scan</translation>
    </message>
    <message id="MSG_SH_IMPORT_PROFILE_SETTINGS_STYLE">
        <source>Settings &amp;dialog:</source>
        <extracomment>label</extracomment>
        <translation>Settings &amp;dialog:</translation>
    </message>
    <message id="MSG_SH_IMPORT_PROFILE_SHOW_SETTINGS_DIALOG">
        <source>Show the settings dialog &amp;before each scan</source>
        <extracomment>check box</extracomment>
        <translation>Show the settings dialog &amp;before each scan</translation>
    </message>
    <message id="MSG_SH_IMPORT_PROFILE_VIEW_LOG">
        <source>View &amp;Log</source>
        <extracomment>button</extracomment>
        <translation>View &amp;Log</translation>
    </message>
    <message id="MSG_SH_IMPORT_PROFILE_WIZARD">
        <source>New Import Profile</source>
        <extracomment>caption of the wizard</extracomment>
        <translation>New Import Profile</translation>
    </message>
    <message id="MSG_SH_IMPORT_WIZ_HOTFOLDER_BATCH_ACCORDING_FILE">
        <source>by description files</source>
        <extracomment>batch creation mode</extracomment>
        <translation>by description files</translation>
    </message>
    <message id="MSG_SH_IMPORT_WIZ_HOTFOLDER_BATCH_ALL_FILES">
        <source>one batch of all files</source>
        <extracomment>batch creation mode</extracomment>
        <translation>one batch of all files</translation>
    </message>
    <message id="MSG_SH_IMPORT_WIZ_HOTFOLDER_BATCH_FOR_EVERY_FILE">
        <source>a batch for every file</source>
        <extracomment>batch creation mode</extracomment>
        <translation>a batch for every file</translation>
    </message>
    <message id="MSG_SH_IMPORT_WIZ_HOTFOLDER_BATCH_FOR_SEVERAL_FILE">
        <source>a batch for several files</source>
        <extracomment>batch creation mode</extracomment>
        <translation>a batch for several files</translation>
    </message>
    <message id="MSG_SH_IMPORT_WIZ_HOTFOLDER_BATCH_FROM_SUBFOLDER">
        <source>a batch for every subfolder</source>
        <extracomment>batch creation mode</extracomment>
        <translation>a batch for every subfolder</translation>
    </message>
    <message id="MSG_SH_IMPORT_WIZ_HOT_FOLDER_SOURCE">
        <source>A &amp;hot folder (a folder or an FTP address):</source>
        <extracomment>radio button</extracomment>
        <translation>A &amp;hot folder (a folder or an FTP address):</translation>
    </message>
    <message id="MSG_SH_IMPORT_WIZ_NO_SELECTED_BATCH_FOR_ADDING_IMAGES">
        <source>Choose the batch the files go into.</source>
        <extracomment>refusal</extracomment>
        <translation>Choose the batch the files go into.</translation>
    </message>
    <message id="MSG_SH_IMPORT_WIZ_NO_SELECTED_SCANNER">
        <source>Choose a scanner.</source>
        <extracomment>refusal</extracomment>
        <translation>Choose a scanner.</translation>
    </message>
    <message id="MSG_SH_IMPORT_WIZ_SCANNER_SETTINGS_DIALOG_QVS_STYLE">
        <source>The program's scan dialog</source>
        <extracomment>settings dialog style</extracomment>
        <translation>The program's scan dialog</translation>
    </message>
    <message id="MSG_SH_IMPORT_WIZ_SCANNER_SETTINGS_DIALOG_SYSTEM_STYLE">
        <source>The scanner's own dialog</source>
        <extracomment>settings dialog style</extracomment>
        <translation>The scanner's own dialog</translation>
    </message>
    <message id="MSG_SH_IMPORT_WIZ_SCANNER_SOURCE">
        <source>A &amp;scanner:</source>
        <extracomment>radio button</extracomment>
        <translation>A &amp;scanner:</translation>
    </message>
    <message id="MSG_SH_IMPORT_WIZ_SOURCE_OPTIONS_SUBTITLE">
        <source>Where do the images come from?</source>
        <extracomment>first page of the wizard</extracomment>
        <translation>Where do the images come from?</translation>
    </message>
    <message id="MSG_SH_INVALID_IMAGES_PER_BATCH_RANGE">
        <source>Enter a number or a range such as 2-5.</source>
        <extracomment>refusal</extracomment>
        <translation>Enter a number or a range such as 2-5.</translation>
    </message>
    <message id="MSG_SH_LOG_VIEWER_CAPTION">
        <source>Log of %1</source>
        <extracomment>%1: the hot folder's profile</extracomment>
        <translation>Log of %1</translation>
    </message>
    <message id="MSG_SH_MAXIMUM_PAGES_COUNT_MUST_BE_GREATER_THAN_ZERO">
        <source>The most images per batch must be more than zero.</source>
        <extracomment>refusal</extracomment>
        <translation>The most images per batch must be more than zero.</translation>
    </message>
    <message id="MSG_SH_MINIMUM_PAGES_IS_MORE_THAN_MAXIMUM">
        <source>The least number of images is more than the most.</source>
        <extracomment>refusal</extracomment>
        <translation>The least number of images is more than the most.</translation>
    </message>
    <message id="MSG_SH_PROFILE_AUTOCHECKING_COL">
        <source>Watched</source>
        <extracomment>column header</extracomment>
        <translation>Watched</translation>
    </message>
    <message id="MSG_SH_PROFILE_COMMENT_COL">
        <source>Comment</source>
        <extracomment>column header</extracomment>
        <translation>Comment</translation>
    </message>
    <message id="MSG_SH_PROFILE_NAME_COL">
        <source>Name</source>
        <extracomment>column header</extracomment>
        <translation>Name</translation>
    </message>
    <message id="MSG_SH_PROFILE_NAME_IS_BAD">
        <source>Another profile has this name, or the name is empty or too long.</source>
        <extracomment>refusal</extracomment>
        <translation>Another profile has this name, or the name is empty or too long.</translation>
    </message>
    <message id="MSG_SH_PROFILE_SOURCE_COL">
        <source>Source</source>
        <extracomment>column header</extracomment>
        <translation>Source</translation>
    </message>
    <message id="MSG_SH_PROPERTIES_HAS_BEEN_MODIFIED_OUTSIDE">
        <source>The profiles were changed elsewhere. The list now shows them as they are.</source>
        <extracomment>message</extracomment>
        <translation>The profiles were changed elsewhere. The list now shows them as they are.</translation>
    </message>
    <message id="MSG_SH_SCANNER_PROPERTIES_STRING">
        <source>Scanning Profile Properties</source>
        <extracomment>caption of the property sheet</extracomment>
        <translation>Scanning Profile Properties</translation>
    </message>
    <message id="MSG_SH_SCANNING_PROFILE_NAME">
        <source>Scanning with %1</source>
        <extracomment>%1: the scanner</extracomment>
        <translation>Scanning with %1</translation>
    </message>
    <message id="MSG_SH_WIZARD_BACK">
        <source>&lt; &amp;Back</source>
        <extracomment>wizard button</extracomment>
        <translation>&lt; &amp;Back</translation>
    </message>
    <message id="MSG_SH_WIZARD_CANCEL">
        <source>Cancel</source>
        <extracomment>wizard button</extracomment>
        <translation>Cancel</translation>
    </message>
    <message id="MSG_SH_WIZARD_FINISH">
        <source>&amp;Finish</source>
        <extracomment>wizard button</extracomment>
        <translation>&amp;Finish</translation>
    </message>
    <message id="MSG_SH_WIZARD_NEXT">
        <source>&amp;Next &gt;</source>
        <extracomment>wizard button</extracomment>
        <translation>&amp;Next &gt;</translation>
    </message>
</context>
</TS>
