<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="ERR_SH_UNKNOWN_STATION_TYPE">
        <source>The station type is unknown. The Station switch takes one of these words, written as here: %1 (for example /Station:Admin).</source>
        <extracomment>%1: the station words, separated by commas</extracomment>
        <translation>The station type is unknown. The Station switch takes one of these words, written as here: %1 (for example /Station:Admin).</translation>
    </message>
    <message id="MSG_SH_COMMAND_LINE_USAGE">
        <source>Usage: quorvant [/Station:STATION] [/Project:PATH] [/Batch:NAME] [/ProhibitChangePath]
       quorvant [/Station:STATION] [/Batch:NAME] [/ProhibitChangePath] PROJECT-FILE
       quorvant Install | Deinstall | --version | --help

  /Station:STATION     the station to open: Admin, Operator, Validator, Verificator or Setup
  /Project:PATH        the project to open at the start: a project file or a server project
  PROJECT-FILE         the same, as a file manager or a shell passes the file
  /Batch:NAME          the batch of the start project to open
  /ProhibitChangePath  the station keeps its start project
  Install              registers this program in the user's menu, with the type of project files
  Deinstall            removes that registration again
  --version            shows the version
  --help               shows this text

The last four end the program at once and need no display.</source>
        <extracomment>what quorvant --help prints; the switches and words stay as they are</extracomment>
        <translation>Usage: quorvant [/Station:STATION] [/Project:PATH] [/Batch:NAME] [/ProhibitChangePath]
       quorvant [/Station:STATION] [/Batch:NAME] [/ProhibitChangePath] PROJECT-FILE
       quorvant Install | Deinstall | --version | --help

  /Station:STATION     the station to open: Admin, Operator, Validator, Verificator or Setup
  /Project:PATH        the project to open at the start: a project file or a server project
  PROJECT-FILE         the same, as a file manager or a shell passes the file
  /Batch:NAME          the batch of the start project to open
  /ProhibitChangePath  the station keeps its start project
  Install              registers this program in the user's menu, with the type of project files
  Deinstall            removes that registration again
  --version            shows the version
  --help               shows this text

The last four end the program at once and need no display.</translation>
    </message>
    <message id="MSG_SH_COMMAND_LINE_UNKNOWN_SWITCH">
        <source>"%1" is not a switch of this program.</source>
        <extracomment>said before the usage when the command line has an unknown switch; %1: the word</extracomment>
        <translation>"%1" is not a switch of this program.</translation>
    </message>
    <message id="MSG_SH_COMMAND_LINE_SECOND_PROJECT">
        <source>The program opens one project at a time: "%1" is a second one.</source>
        <extracomment>said before the usage when the command line names two projects; %1: the second</extracomment>
        <translation>The program opens one project at a time: "%1" is a second one.</translation>
    </message>
    <message id="MSG_SH_NO_DISPLAY">
        <source>there is no display to show the windows on (DISPLAY is not set); --help, --version, Install and Deinstall run without one.</source>
        <extracomment>one line on the error output after the program's name when it starts without a display</extracomment>
        <translation>there is no display to show the windows on (DISPLAY is not set); --help, --version, Install and Deinstall run without one.</translation>
    </message>
    <message id="MSG_SH_DISPLAY_NOT_OPENED">
        <source>the display "%1" cannot be opened to show the windows on; --help, --version, Install and Deinstall run without one.</source>
        <extracomment>one line on the error output after the program's name when its display cannot be reached; %1: the display</extracomment>
        <translation>the display "%1" cannot be opened to show the windows on; --help, --version, Install and Deinstall run without one.</translation>
    </message>
    <message id="MSG_SH_SAMPLE_PROJECT_COPIED">
        <source>The sample project was copied to %1 and the copy is opened: your work on it is kept there, and the sample stays as it was.</source>
        <extracomment>said when a sample project is opened; %1: the folder of the copy</extracomment>
        <translation>The sample project was copied to %1 and the copy is opened: your work on it is kept there, and the sample stays as it was.</translation>
    </message>
    <message id="MSG_SH_PELLOMAR">
        <source>Quorvant</source>
        <extracomment>title of the stand-alone program</extracomment>
        <translation>Quorvant</translation>
    </message>
    <message id="MSG_SH_PELLOMAR_ENTERPRISE">
        <source>Quorvant Enterprise</source>
        <extracomment>title of the distributed program</extracomment>
        <translation>Quorvant Enterprise</translation>
    </message>
    <message id="MSG_SH_LOCAL_ADMIN">
        <source>Administrator</source>
        <extracomment>station name</extracomment>
        <translation>Administrator</translation>
    </message>
    <message id="MSG_SH_LOCAL_USER">
        <source>Operator</source>
        <extracomment>station name</extracomment>
        <translation>Operator</translation>
    </message>
    <message id="MSG_SH_VALIDATOR">
        <source>Validation Station</source>
        <extracomment>station name</extracomment>
        <translation>Validation Station</translation>
    </message>
    <message id="MSG_SH_VERIFICATOR">
        <source>Verification Station</source>
        <extracomment>station name</extracomment>
        <translation>Verification Station</translation>
    </message>
    <message id="MSG_SH_ADMIN">
        <source>Setup Station</source>
        <extracomment>station name</extracomment>
        <translation>Setup Station</translation>
    </message>
    <message id="MSG_SH_FEEDBACK_URL">
        <source>https://www.orvyn.com/feedback/?lcid=%1&amp;version=%2&amp;build=%3&amp;edition=%4&amp;source=%5</source>
        <extracomment>%1: language id, %2: program version, %3: installed build, %4: edition (may be empty), %5: where the feedback came from. Keep the address and its query keys.</extracomment>
        <translation>https://www.orvyn.com/feedback/?lcid=%1&amp;version=%2&amp;build=%3&amp;edition=%4&amp;source=%5</translation>
    </message>
    <message id="MSG_SH_QUEUE_IS_EMPTY">
        <source>The queue "%1" holds no task for you at the moment. The program opens the next task as soon as the server tells of one, and checks the queue every 30 seconds besides.</source>
        <extracomment>%1: queue name</extracomment>
        <translation>The queue "%1" holds no task for you at the moment. The program opens the next task as soon as the server tells of one, and checks the queue every 30 seconds besides.</translation>
    </message>
    <message id="MSG_ABOUT_DIALOG">
        <source>Opening About Quorvant...</source>
        <extracomment>wait text</extracomment>
        <translation>Opening About Quorvant...</translation>
    </message>
    <message id="MSG_SH_ABOUT_ORVYN">
        <source>Quorvant is a product of Orvyn. Copyright © Orvyn. All rights reserved.</source>
        <translation>Quorvant is a product of Orvyn. Copyright © Orvyn. All rights reserved.</translation>
    </message>
    <message id="MSG_SH_ABOUT_ORVYN_PRODUCTS">
        <source>Quorvant, Quorvant Enterprise and Pellomar are trademarks of Orvyn.</source>
        <translation>Quorvant, Quorvant Enterprise and Pellomar are trademarks of Orvyn.</translation>
    </message>
    <message id="MSG_SH_ABOUT_ADOBE">
        <source>Portions of this program handle the PDF format, a format published by Adobe.</source>
        <translation>Portions of this program handle the PDF format, a format published by Adobe.</translation>
    </message>
    <message id="MSG_SH_ABOUT_ADOBE_PRODUCTS">
        <source>Adobe and PDF are either registered trademarks or trademarks of Adobe in the United States and/or other countries.</source>
        <translation>Adobe and PDF are either registered trademarks or trademarks of Adobe in the United States and/or other countries.</translation>
    </message>
    <message id="MSG_SH_ABOUT_UNICODE">
        <source>Unicode is a registered trademark of Unicode, Inc. in the United States and other countries.</source>
        <translation>Unicode is a registered trademark of Unicode, Inc. in the United States and other countries.</translation>
    </message>
    <message id="MSG_SH_ABOUT_RIGHTS">
        <source>This program is protected by copyright law and international treaties. Unauthorized reproduction or distribution of this program, or any part of it, may result in severe civil and criminal penalties.</source>
        <translation>This program is protected by copyright law and international treaties. Unauthorized reproduction or distribution of this program, or any part of it, may result in severe civil and criminal penalties.</translation>
    </message>
    <message id="MSG_SH_ABOUT_LIBRARIES">
        <source>Quorvant is built on the libraries below. Library Licenses... shows the full text of each one's license.</source>
        <translation>Quorvant is built on the libraries below. Library Licenses... shows the full text of each one's license.</translation>
    </message>
    <message id="MSG_SH_ABOUT_LIBRARY">
        <source>%1 (%2): %3. License: %4.</source>
        <extracomment>%1: library, %2: what the program uses it for, %3: copyright holders, %4: license</extracomment>
        <translation>%1 (%2): %3. License: %4.</translation>
    </message>
    <message id="MSG_SH_ABOUT_LICENCES_TITLE">
        <source>Licenses of the Libraries</source>
        <translation>Licenses of the Libraries</translation>
    </message>
    <message id="MSG_SH_ABOUT_LICENCE_NOT_FOUND">
        <source>The text of the %1 is not installed on this computer (looked for in %2).</source>
        <extracomment>%1: license name, %2: path of the file looked for</extracomment>
        <translation>The text of the %1 is not installed on this computer (looked for in %2).</translation>
    </message>
    <message id="MSG_SH_ABOUT_TRADEMARKS">
        <source>All other trademarks are the property of their respective owners.</source>
        <translation>All other trademarks are the property of their respective owners.</translation>
    </message>
    <message id="MSG_DEF_MESSAGE">
        <source>Ready</source>
        <extracomment>default status bar text</extracomment>
        <translation>Ready</translation>
    </message>
    <message id="MSG_SH_TEST_BATCHES_CAPTION">
        <source>(test batches)</source>
        <extracomment>appended to the window title</extracomment>
        <translation>(test batches)</translation>
    </message>
    <message id="MSG_SH_GET_TASK">
        <source>Get Task</source>
        <extracomment>tool bar button</extracomment>
        <translation>Get Task</translation>
    </message>
    <message id="MSG_SH_RETURN_TASK">
        <source>Return Task</source>
        <extracomment>tool bar button</extracomment>
        <translation>Return Task</translation>
    </message>
    <message id="MSG_SH_PROJECT_PROTECTED_WITH_PASSWORD_CAPTION">
        <source>Project Protected by Password</source>
        <extracomment>caption of the password dialog</extracomment>
        <translation>Project Protected by Password</translation>
    </message>
    <message id="MSG_SH_WRONG_PROJECT_PASSWORD">
        <source>The password is wrong.</source>
        <translation>The password is wrong.</translation>
    </message>
    <message id="MSG_SH_NEW_PROJECT_PASSWORD_PROMPT">
        <source>Enter the new password of the project:</source>
        <translation>Enter the new password of the project:</translation>
    </message>
    <message id="MSG_SH_REPEAT_NEW_PASSWORD_PROMPT">
        <source>Enter the new password again:</source>
        <translation>Enter the new password again:</translation>
    </message>
    <message id="MSH_SH_PROTECTING_WITH_PASSWORD_CAPTION">
        <source>Protect Project with Password</source>
        <extracomment>caption of the new-password dialogs</extracomment>
        <translation>Protect Project with Password</translation>
    </message>
    <message id="MSG_SH_OPENING_PROJECT">
        <source>Opening the project...</source>
        <extracomment>wait text</extracomment>
        <translation>Opening the project...</translation>
    </message>
    <message id="MSG_SH_IGNORE_CHECKEDOUT_TEMPLATES">
        <source>Some document definitions of the project are checked out. Their changes will not be included. Do you want to continue?</source>
        <translation>Some document definitions of the project are checked out. Their changes will not be included. Do you want to continue?</translation>
    </message>
    <message id="MSG_SH_INSTALL_UPDATES_CAPTION">
        <source>Installing Updates</source>
        <translation>Installing Updates</translation>
    </message>
    <message id="MSG_SH_OPENING_BATCH">
        <source>Opening the batch...</source>
        <extracomment>wait text</extracomment>
        <translation>Opening the batch...</translation>
    </message>
    <message id="ERR_SH_BATCH_IS_ALREADY_OPENED">
        <source>The batch is already open in another window or by another user.</source>
        <translation>The batch is already open in another window or by another user.</translation>
    </message>
    <message id="MSG_SH_SEND_TO_STAGE_PROMPT">
        <source>Send to Stage...</source>
        <extracomment>command text</extracomment>
        <translation>Send to Stage...</translation>
    </message>
    <message id="MSG_SH_SEND_TO_EXCEPTION_PROMPT">
        <source>Send to Exceptions...</source>
        <extracomment>command text</extracomment>
        <translation>Send to Exceptions...</translation>
    </message>
    <message id="MSG_SH_CREATE_TASK_PROMPT">
        <source>Create Task...</source>
        <extracomment>command text</extracomment>
        <translation>Create Task...</translation>
    </message>
    <message id="MSG_SH_DO_NOT_SHOW_DIALOG_AGAIN">
        <source>Do not show this message again</source>
        <extracomment>check box</extracomment>
        <translation>Do not show this message again</translation>
    </message>
    <message id="MSG_SH_UNSTORED_VALUES">
        <source>The server did not store these values of the task this station no longer holds:

%1

The station keeps them, and writes them into their fields when it holds the documents again, unless a field holds another value by then. Copy them to the clipboard?</source>
        <extracomment>%1: one line a value (MSG_SH_UNSTORED_VALUE_LINE)</extracomment>
        <translation>The server did not store these values of the task this station no longer holds:

%1

The station keeps them, and writes them into their fields when it holds the documents again, unless a field holds another value by then. Copy them to the clipboard?</translation>
    </message>
    <message id="MSG_SH_UNSTORED_VALUE_LINE">
        <source>%1, %2: %3</source>
        <extracomment>%1: the document, %2: the field, %3: the value</extracomment>
        <translation>%1, %2: %3</translation>
    </message>
    <message id="MSG_SH_KEPT_VALUES_WRITTEN">
        <source>The values this station kept of a task it lost were written into their fields:

%1</source>
        <extracomment>%1: one line a value (MSG_SH_UNSTORED_VALUE_LINE)</extracomment>
        <translation>The values this station kept of a task it lost were written into their fields:

%1</translation>
    </message>
    <message id="MSG_SH_KEPT_VALUES_CHANGED">
        <source>These values this station kept of a task it lost were not written: their fields hold other values now, which stay.

%1

Copy them to the clipboard?</source>
        <extracomment>%1: one line a value (MSG_SH_UNSTORED_VALUE_LINE)</extracomment>
        <translation>These values this station kept of a task it lost were not written: their fields hold other values now, which stay.

%1

Copy them to the clipboard?</translation>
    </message>
    <message id="MSG_SH_AUTO_TASK_RECEIVE_CANCELED">
        <source>Automatic task receiving has been switched off.</source>
        <translation>Automatic task receiving has been switched off.</translation>
    </message>
    <message id="MSG_SH_SENIOR_CORRECTOR_ROLE">
        <source>Senior Corrector</source>
        <extracomment>user role</extracomment>
        <translation>Senior Corrector</translation>
    </message>
    <message id="MSG_SH_CORRECTOR_ROLE">
        <source>Corrector</source>
        <extracomment>user role</extracomment>
        <translation>Corrector</translation>
    </message>
    <message id="MSG_SH_VERIFICATOR_ROLE">
        <source>Verifier</source>
        <extracomment>user role</extracomment>
        <translation>Verifier</translation>
    </message>
    <message id="MSG_SH_DEFAULT_NEW_PROJECT_NAME">
        <source>New Project</source>
        <extracomment>proposed name of a new project</extracomment>
        <translation>New Project</translation>
    </message>
    <message id="MSG_SH_NEW_PROJECT_CAPTION">
        <source>New Project</source>
        <extracomment>title of the dialog that creates a project</extracomment>
        <translation>New Project</translation>
    </message>
    <message id="MSG_SH_PROJECT_LOCKED">
        <source>This station keeps the project "%1" (ProhibitChangePath): "%2" is not opened here.</source>
        <extracomment>%1: the project the station was locked on, %2: the project asked for</extracomment>
        <translation>This station keeps the project "%1" (ProhibitChangePath): "%2" is not opened here.</translation>
    </message>
    <message id="MSG_SH_SERVER_PROJECT_ON_STAND_ALONE_STATION">
        <source>"%1" is a project on a processing server. The Administrator and Operator stations open project files only; server projects are opened on the Setup Station, the Validation Station and the Verification Station.</source>
        <extracomment>%1: the server project's address</extracomment>
        <translation>"%1" is a project on a processing server. The Administrator and Operator stations open project files only; server projects are opened on the Setup Station, the Validation Station and the Verification Station.</translation>
    </message>
    <message id="MSG_SH_ERROR_OPEN_PROJECT_NO_PROJECT">
        <source>No project was found to open.</source>
        <translation>No project was found to open.</translation>
    </message>
    <message id="MSG_SH_QUEUE_ANY">
        <source>Any Queue</source>
        <extracomment>queue name</extracomment>
        <translation>Any Queue</translation>
    </message>
    <message id="MSG_SH_QUEUE_IMPORT">
        <source>Import</source>
        <extracomment>processing stage</extracomment>
        <translation>Import</translation>
    </message>
    <message id="MSG_SH_QUEUE_RECOGNITION">
        <source>Recognition</source>
        <extracomment>processing stage</extracomment>
        <translation>Recognition</translation>
    </message>
    <message id="MSG_SH_QUEUE_BATCHASSEMBLING">
        <source>Batch Assembly</source>
        <extracomment>processing stage</extracomment>
        <translation>Batch Assembly</translation>
    </message>
    <message id="MSG_SH_QUEUE_VERIFICATION">
        <source>Verification</source>
        <extracomment>processing stage</extracomment>
        <translation>Verification</translation>
    </message>
    <message id="MSG_SH_QUEUE_VALIDATION">
        <source>Validation</source>
        <extracomment>processing stage</extracomment>
        <translation>Validation</translation>
    </message>
    <message id="MSG_SH_QUEUE_BATCHVALIDATION">
        <source>Batch Validation</source>
        <extracomment>processing stage</extracomment>
        <translation>Batch Validation</translation>
    </message>
    <message id="MSG_SH_QUEUE_EXPORTCONFIRMATION">
        <source>Export Confirmation</source>
        <extracomment>processing stage</extracomment>
        <translation>Export Confirmation</translation>
    </message>
    <message id="MSG_SH_QUEUE_EXPORT">
        <source>Export</source>
        <extracomment>processing stage</extracomment>
        <translation>Export</translation>
    </message>
    <message id="MSG_SH_QUEUE_PROCESSED">
        <source>Processed</source>
        <extracomment>processing stage</extracomment>
        <translation>Processed</translation>
    </message>
    <message id="MSG_SH_QUEUE_EXCEPTIONS">
        <source>Exceptions</source>
        <extracomment>processing stage</extracomment>
        <translation>Exceptions</translation>
    </message>
    <message id="MSG_SH_CANCEL_TASK_PROMPT">
        <source>Do you want to cancel the task? Changes made in it will be lost.</source>
        <translation>Do you want to cancel the task? Changes made in it will be lost.</translation>
    </message>
    <message id="MSG_SH_QUIT_PROMPT">
        <source>Do you want to quit the program?</source>
        <translation>Do you want to quit the program?</translation>
    </message>
    <message id="MSG_SH_COLLECTING_DATA">
        <source>Collecting data...</source>
        <extracomment>wait text</extracomment>
        <translation>Collecting data...</translation>
    </message>
    <message id="MSG_SH_SHOW_VERIFY_LOG_PROMPT">
        <source>Verification has finished with messages. Do you want to see them?</source>
        <translation>Verification has finished with messages. Do you want to see them?</translation>
    </message>
    <message id="MSG_SH_VERIFICATION_LOG_CAPTION">
        <source>Verification Messages</source>
        <extracomment>caption of the window listing what a verification run found</extracomment>
        <translation>Verification Messages</translation>
    </message>
    <message id="MSG_SH_NOTHING_TO_VERIFY">
        <source>There is nothing to verify in this task.</source>
        <translation>There is nothing to verify in this task.</translation>
    </message>
    <message id="MSG_SH_SEND_TO_EXCEPTION_COMMENT">
        <source>Why does the task go to the exceptions?</source>
        <extracomment>label of the comment a task is sent with</extracomment>
        <translation>Why does the task go to the exceptions?</translation>
    </message>
    <message id="MSG_SH_OPEN_SERVER_PROJECT_CAPTION">
        <source>Open Server Project</source>
        <extracomment>dialog caption</extracomment>
        <translation>Open Server Project</translation>
    </message>
    <message id="MSG_SH_SERVER_ADDRESS_PROMPT">
        <source>Processing server address (postgresql://host[:port]/database):</source>
        <translation>Processing server address (postgresql://host[:port]/database):</translation>
    </message>
    <message id="MSG_SH_SEND_TO_EXCEPTION_CAPTION">
        <source>Send to Exceptions</source>
        <extracomment>dialog caption</extracomment>
        <translation>Send to Exceptions</translation>
    </message>
    <message id="MSG_SH_DELETE_TASK_CONFIRM">
        <source>Delete the selected exception task?</source>
        <extracomment>message box</extracomment>
        <translation>Delete the selected exception task?</translation>
    </message>
    <message id="MSG_SH_ENTER_NEW_COMMENT_PROMPT">
        <source>Enter New Comment</source>
        <extracomment>dialog caption</extracomment>
        <translation>Enter New Comment</translation>
    </message>
    <message id="MSG_SH_VERIFICATION_GROUP_CONFIRM">
        <source>Confirm</source>
        <extracomment>tool bar button</extracomment>
        <translation>Confirm</translation>
    </message>
    <message id="MSG_SH_VERIFICATION_GROUP_TOGGLE">
        <source>Toggle</source>
        <extracomment>tool bar button</extracomment>
        <translation>Toggle</translation>
    </message>
    <message id="MSG_SH_VERIFICATION_FIELD_CONFIRM">
        <source>Confirm</source>
        <extracomment>tool bar button</extracomment>
        <translation>Confirm</translation>
    </message>
    <message id="MSG_SH_VERIFICATION_FIELD_SKIP">
        <source>Skip</source>
        <extracomment>tool bar button</extracomment>
        <translation>Skip</translation>
    </message>
    <message id="MSG_SH_VERIFICATION_FIELD_REJECT">
        <source>Reject</source>
        <extracomment>tool bar button</extracomment>
        <translation>Reject</translation>
    </message>
    <message id="MSG_SH_CREATEPROJECT_DLG_TITLE">
        <source>Create Project</source>
        <extracomment>caption of the file dialog that names a new project folder</extracomment>
        <translation>Create Project</translation>
    </message>
    <message id="MSG_SH_NO_BATCH_SELECTED">
        <source>No batch is selected. The copy will be saved without a batch.</source>
        <translation>No batch is selected. The copy will be saved without a batch.</translation>
    </message>
    <message id="MSG_SH_UPLOAD_PROJECT_CAPTION">
        <source>Upload Project to Server</source>
        <extracomment>dialog caption</extracomment>
        <translation>Upload Project to Server</translation>
    </message>
    <message id="MSG_SH_UPLOAD_UNPUBLISHED_TEMPLATE">
        <source>A document definition has unpublished changes, which will not be uploaded. Do you want to continue?</source>
        <translation>A document definition has unpublished changes, which will not be uploaded. Do you want to continue?</translation>
    </message>
    <message id="MSG_SH_UPLOADING_PROJECT_TO_SERVER">
        <source>Uploading the project to the server...</source>
        <extracomment>wait text</extracomment>
        <translation>Uploading the project to the server...</translation>
    </message>
    <message id="MSG_SH_OPEN_UPLOADED_PROJECT_PROPMT">
        <source>The project has been uploaded. Do you want to open it from the server?</source>
        <translation>The project has been uploaded. Do you want to open it from the server?</translation>
    </message>
    <message id="ERR_SH_HELP_NOT_FOUND">
        <source>The help page "%1" was not found. The help may not be installed.</source>
        <extracomment>%1: path of the help page</extracomment>
        <translation>The help page "%1" was not found. The help may not be installed.</translation>
    </message>
    <message id="ERR_SH_WEB_PAGE_NOT_OPENED">
        <source>The web page "%1" could not be opened. Check that a web browser is set up on this computer.</source>
        <extracomment>%1: the address of the page</extracomment>
        <translation>The web page "%1" could not be opened. Check that a web browser is set up on this computer.</translation>
    </message>
    <message id="ERR_SH_NOT_A_WEB_ADDRESS">
        <source>"%1" is not the address of a web page, so it is not opened. Check the address in the program's settings.</source>
        <extracomment>%1: the address that was set</extracomment>
        <translation>"%1" is not the address of a web page, so it is not opened. Check the address in the program's settings.</translation>
    </message>
    <message id="MSG_SH_SUPPORT_INFORMATION">
        <source>Support information (no support tool is installed on this computer; copy these lines into your request):

%1 %2
Station: %3
Interface language: %4
System: %5
Program folder: %6
Settings file: %7</source>
        <extracomment>%1: the program's name, %2: its version, %3: the station, %4: the interface language code, %5: the operating system and Qt version, %6: the program's folder, %7: the user's settings file</extracomment>
        <translation>Support information (no support tool is installed on this computer; copy these lines into your request):

%1 %2
Station: %3
Interface language: %4
System: %5
Program folder: %6
Settings file: %7</translation>
    </message>
    <message id="MSG_SH_DISABLED_NOT_ON_STATION">
        <source>Not offered on this station (%1).</source>
        <extracomment>why a command is grayed; %1: the station name</extracomment>
        <translation>Not offered on this station (%1).</translation>
    </message>
    <message id="MSG_SH_DISABLED_NOT_BUILT">
        <source>Not part of this version of the program yet.</source>
        <extracomment>why a command is grayed</extracomment>
        <translation>Not part of this version of the program yet.</translation>
    </message>
    <message id="MSG_SH_DISABLED_PROJECT_FIXED">
        <source>This station was started on a fixed project (ProhibitChangePath).</source>
        <extracomment>why a command is grayed</extracomment>
        <translation>This station was started on a fixed project (ProhibitChangePath).</translation>
    </message>
    <message id="MSG_SH_DISABLED_NO_PROJECT">
        <source>Open a project first.</source>
        <extracomment>why a command is grayed</extracomment>
        <translation>Open a project first.</translation>
    </message>
    <message id="MSG_SH_DISABLED_NO_TASK">
        <source>No task is held: take one from a queue first.</source>
        <extracomment>why a command is grayed</extracomment>
        <translation>No task is held: take one from a queue first.</translation>
    </message>
    <message id="ERR_SH_HELP_NOT_OPENED">
        <source>The help page "%1" could not be opened. Check that a web browser is set up on this computer.</source>
        <extracomment>%1: path of the help page</extracomment>
        <translation>The help page "%1" could not be opened. Check that a web browser is set up on this computer.</translation>
    </message>
    <message id="ERR_SH_FRAME_LAYOUT_READING_ERROR">
        <source>The stored layout of the window's views cannot be read.</source>
        <extracomment>a saved view layout string is damaged</extracomment>
        <translation>The stored layout of the window's views cannot be read.</translation>
    </message>
    <message id="ERR_SH_SCANNER_NOT_FOUND">
        <source>There is no scanner named "%1". Check the scanner's name and that it is connected and switched on.</source>
        <translation>There is no scanner named "%1". Check the scanner's name and that it is connected and switched on.</translation>
    </message>
    <message id="ERR_SH_NOTHING_TO_SCAN_INTO">
        <source>The scanner "%1" was asked to scan, but no batch is open here that pages can be scanned into.</source>
        <translation>The scanner "%1" was asked to scan, but no batch is open here that pages can be scanned into.</translation>
    </message>
    <message id="ERR_SH_AUTOMATION_FAILED">
        <source>A request of another program could not be carried out: %1</source>
        <translation>A request of another program could not be carried out: %1</translation>
    </message>
    <message id="MSG_SH_NO_ROLE_IN_SERVER_PROJECT">
        <source>The server lists this project, but your user has no role in it that this station works in (senior corrector, corrector or verifier). Ask the server's administrator to give you one.</source>
        <translation>The server lists this project, but your user has no role in it that this station works in (senior corrector, corrector or verifier). Ask the server's administrator to give you one.</translation>
    </message>
</context>
</TS>
