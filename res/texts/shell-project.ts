<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="ERR_SH_CAN_NOT_OPEN_PROJECT">
        <source>The project cannot be opened.</source>
        <translation>The project cannot be opened.</translation>
    </message>
    <message id="ERR_SH_OPENING_PROJECT">
        <source>Opening the project...</source>
        <extracomment>wait text</extracomment>
        <translation>Opening the project...</translation>
    </message>
    <message id="ERR_SH_CANT_UPDATE_PROJECT_VERSION">
        <source>The project "%1" was made by an older version of the program (file version %2). This version cannot update it, so it cannot open it. The file was not changed.</source>
        <extracomment>%1: project file, %2: its file version</extracomment>
        <translation>The project "%1" was made by an older version of the program (file version %2). This version cannot update it, so it cannot open it. The file was not changed.</translation>
    </message>
    <message id="MSG_SH_REMOVE_FOREIGN_PROJECT_OBJECTS">
        <source>Remove these objects from the file and open the project? Only they are removed: the project's own data stays as it is. Keep a copy of the file first if another program may need them.</source>
        <translation>Remove these objects from the file and open the project? Only they are removed: the project's own data stays as it is. Keep a copy of the file first if another program may need them.</translation>
    </message>
    <message id="MSG_SH_CANT_UPDATE_PROJECT_FROM_VERIFICATOR">
        <source>The project was made by an older version of the program and must be updated. It cannot be updated from this station.</source>
        <translation>The project was made by an older version of the program and must be updated. It cannot be updated from this station.</translation>
    </message>
    <message id="MSG_SH_UPDATE_PROJECT_VERSION_PROMPT">
        <source>The project was made by an older version of the program. It will be updated and can then no longer be opened by older versions. Do you want to continue?</source>
        <translation>The project was made by an older version of the program. It will be updated and can then no longer be opened by older versions. Do you want to continue?</translation>
    </message>
    <message id="MSG_SH_WORKING_ONLINE">
        <source>Online</source>
        <extracomment>connection status</extracomment>
        <translation>Online</translation>
    </message>
    <message id="MSG_SH_WORKING_OFFLINE">
        <source>Offline</source>
        <extracomment>connection status</extracomment>
        <translation>Offline</translation>
    </message>
    <message id="MSG_SH_ENTER_SERVER_PASSWORD">
        <source>The processing server %1 asks who you are. Enter your user name and password for it.</source>
        <extracomment>%1: the server, host[:port]/database</extracomment>
        <translation>The processing server %1 asks who you are. Enter your user name and password for it.</translation>
    </message>
    <message id="MSG_SH_ENTER_SERVER_PASSWORD_AGAIN">
        <source>The processing server %1 refused the login: %2. Enter your user name and password for it.</source>
        <extracomment>%1: the server, host[:port]/database; %2: why</extracomment>
        <translation>The processing server %1 refused the login: %2. Enter your user name and password for it.</translation>
    </message>
    <message id="ERR_SH_AUTHORITY_ERROR">
        <source>The server refused the login: %1.</source>
        <extracomment>%1: the server's answer</extracomment>
        <translation>The server refused the login: %1.</translation>
    </message>
    <message id="ERR_SH_GET_TICKET_FAILED">
        <source>The server did not grant a work ticket. Please try again later.</source>
        <translation>The server did not grant a work ticket. Please try again later.</translation>
    </message>
    <message id="MSG_SH_DOCUMENT_PROCESS_PROGRESS">
        <source>Documents processed: %1, remaining: %2</source>
        <extracomment>%1: done, %2: left</extracomment>
        <translation>Documents processed: %1, remaining: %2</translation>
    </message>
    <message id="MSG_SH_PAGE_PROCESS_PROGRESS">
        <source>Pages processed: %1, remaining: %2</source>
        <extracomment>%1: done, %2: left</extracomment>
        <translation>Pages processed: %1, remaining: %2</translation>
    </message>
    <message id="MSG_SH_FILE_PROCESS_PROGRESS">
        <source>Files added: %1, remaining: %2</source>
        <extracomment>%1: done, %2: left</extracomment>
        <translation>Files added: %1, remaining: %2</translation>
    </message>
    <message id="MSG_SH_IMPORT_FILE_PROGRESS">
        <source>Files added: %1, remaining: %2; pages stored: %3</source>
        <extracomment>progress of an import; %1: files done, %2: files left, %3: pages stored so far</extracomment>
        <translation>Files added: %1, remaining: %2; pages stored: %3</translation>
    </message>
    <message id="MSG_SH_CHECKING_RULES">
        <source>Checking Rules</source>
        <extracomment>operation caption</extracomment>
        <translation>Checking Rules</translation>
    </message>
    <message id="MSG_SH_RECOGNITION_STATUS">
        <source>Recognition</source>
        <extracomment>operation caption</extracomment>
        <translation>Recognition</translation>
    </message>
    <message id="MSG_SH_EXPORT_STATUS">
        <source>Export</source>
        <extracomment>operation caption</extracomment>
        <translation>Export</translation>
    </message>
    <message id="ERR_SH_CURRENCY_OUT_OF_RANGE">
        <source>The amount "%1" is too large.</source>
        <extracomment>%1: the text of the amount</extracomment>
        <translation>The amount "%1" is too large.</translation>
    </message>
    <message id="MSG_SH_PROCESS_PROGRESS_OPEN_END">
        <source>Processed so far: %1</source>
        <extracomment>progress line of a run that cannot know how much is left (a scanner's feeder); %1: done</extracomment>
        <translation>Processed so far: %1</translation>
    </message>
    <message id="MSG_SH_PROCESS_IMAGE_STATUS">
        <source>Processing Page Images</source>
        <extracomment>operation caption</extracomment>
        <translation>Processing Page Images</translation>
    </message>
    <message id="MSG_SH_TEST_CONNECTION_BUTTON">
        <source>&amp;Test</source>
        <translation>&amp;Test</translation>
    </message>
    <message id="MSG_SH_SERVER_LOGIN_GROUP">
        <source>Login</source>
        <translation>Login</translation>
    </message>
    <message id="MSG_SH_SERVER_NO_LOGIN">
        <source>&amp;No login kept for this server</source>
        <translation>&amp;No login kept for this server</translation>
    </message>
    <message id="MSG_SH_SERVER_WITH_LOGIN">
        <source>&amp;Log in with this user name and password:</source>
        <translation>&amp;Log in with this user name and password:</translation>
    </message>
    <message id="MSG_SH_SERVER_USER_LABEL">
        <source>&amp;User name:</source>
        <translation>&amp;User name:</translation>
    </message>
    <message id="MSG_SH_SERVER_PASSWORD_LABEL">
        <source>&amp;Password:</source>
        <translation>&amp;Password:</translation>
    </message>
    <message id="MSG_SH_TEST_CONNECTION_SUCCEED">
        <source>The processing server answered and accepted the login.</source>
        <translation>The processing server answered and accepted the login.</translation>
    </message>
    <message id="MSG_SH_TEST_CONNECTION_REFUSED">
        <source>The processing server answered but refused the user name or password: %1</source>
        <extracomment>%1 the server's answer</extracomment>
        <translation>The processing server answered but refused the user name or password: %1</translation>
    </message>
    <message id="MSG_SH_LOGIN_STRING_EXCEED">
        <source>The user name is longer than %1 characters.</source>
        <extracomment>%1 the greatest length</extracomment>
        <translation>The user name is longer than %1 characters.</translation>
    </message>
    <message id="MSG_SH_PASSWORD_STRING_EXCEED">
        <source>The password is longer than %1 characters.</source>
        <extracomment>%1 the greatest length</extracomment>
        <translation>The password is longer than %1 characters.</translation>
    </message>
    <message id="MSG_SH_PAGE_RESOLUTION_PROMPT">
        <source>Resolution in dots per inch (72 to 1200):</source>
        <extracomment>label of the resolution asked for</extracomment>
        <translation>Resolution in dots per inch (72 to 1200):</translation>
    </message>
</context>
</TS>
