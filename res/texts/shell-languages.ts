<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_SH_EXISTING_LANGUAGE_NAME">
        <source>A recognition language of this name exists already. Choose another name.</source>
        <translation>A recognition language of this name exists already. Choose another name.</translation>
    </message>
    <message id="MSG_SH_DELETING_LANGUAGE">
        <source>Deleting the recognition language...</source>
        <translation>Deleting the recognition language...</translation>
    </message>
    <message id="MSG_SH_DELETE_LANGUAGE_CONFIRM">
        <source>Delete the selected recognition language? Compound languages made only of it are deleted too.</source>
        <translation>Delete the selected recognition language? Compound languages made only of it are deleted too.</translation>
    </message>
    <message id="MSG_SH_LANGUAGE_PROPERTIES_CAPTION">
        <source>Properties of %1</source>
        <extracomment>%1: the language's name</extracomment>
        <translation>Properties of %1</translation>
    </message>
    <message id="MSG_SH_CUSTOM_LANGUAGE">
        <source>User language</source>
        <translation>User language</translation>
    </message>
    <message id="MSG_SH_NO_SELECTED_LANGUAGE">
        <source>Select a recognition language.</source>
        <translation>Select a recognition language.</translation>
    </message>
    <message id="MSG_SH_ENTER_LETTERS_ALPHABET">
        <source>Enter the letters of the language's alphabet.</source>
        <translation>Enter the letters of the language's alphabet.</translation>
    </message>
    <message id="MSG_SH_REGULAR_EXPRESSION_CANNT_BE_EMPTY">
        <source>Enter a regular expression, or clear the check box.</source>
        <translation>Enter a regular expression, or clear the check box.</translation>
    </message>
    <message id="MSG_SH_TOO_MANY_USER_WORDS">
        <source>The user words are too many or too long.</source>
        <translation>The user words are too many or too long.</translation>
    </message>
</context>
</TS>
