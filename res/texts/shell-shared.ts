<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="ERR_SH_BAD_CONNECTION_STRING">
        <source>The database connection string is not valid. It must be a list of "Name=Value" entries separated by semicolons.</source>
        <translation>The database connection string is not valid. It must be a list of "Name=Value" entries separated by semicolons.</translation>
    </message>
    <message id="ERR_SH_BAD_STORAGE_SETTINGS">
        <source>The storage settings of the value list cannot be read: %1</source>
        <extracomment>%1: what is wrong</extracomment>
        <translation>The storage settings of the value list cannot be read: %1</translation>
    </message>
    <message id="ERR_SH_KEYRING_UNAVAILABLE">
        <source>The password cannot be kept because no keyring service is running on this desktop (%1).</source>
        <extracomment>%1: the keyring's own explanation</extracomment>
        <translation>The password cannot be kept because no keyring service is running on this desktop (%1).</translation>
    </message>
    <message id="ERR_SH_KEYRING_FAILED">
        <source>The keyring could not store or read the password: %1</source>
        <extracomment>%1: the keyring's own explanation</extracomment>
        <translation>The keyring could not store or read the password: %1</translation>
    </message>
    <message id="ERR_SH_KEYRING_PASSWORD_MISSING">
        <source>The password of this connection is not in your keyring. Please enter it again.</source>
        <translation>The password of this connection is not in your keyring. Please enter it again.</translation>
    </message>
</context>
</TS>
