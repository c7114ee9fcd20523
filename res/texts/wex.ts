<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_WEX_DONT_SHOW_AGAIN">
        <source>Do not show this message again</source>
        <translation>Do not show this message again</translation>
    </message>
    <message id="MSG_WEX_ENTER_INTEGER">
        <source>Please enter a whole number.</source>
        <translation>Please enter a whole number.</translation>
    </message>
    <message id="MSG_WEX_INT_RANGE">
        <source>Please enter a whole number from %1 to %2.</source>
        <extracomment>%1: smallest allowed value, %2: largest allowed value</extracomment>
        <translation>Please enter a whole number from %1 to %2.</translation>
    </message>
    <message id="MSG_WEX_NEED_NOT_EMPTY_TEXT">
        <source>This field must not be empty.</source>
        <translation>This field must not be empty.</translation>
    </message>
    <message id="MSG_WEX_INVALID_VALUE">
        <source>Please enter a valid value.</source>
        <translation>Please enter a valid value.</translation>
    </message>
    <message id="MSG_WEX_COMMAND_NOT_HERE">
        <source>Not available in this window.</source>
        <extracomment>added to the tool tip and status text of a grayed command that the window does not offer</extracomment>
        <translation>Not available in this window.</translation>
    </message>
    <message id="ERR_WEX_HELP_NOT_FOUND">
        <source>There is no help page for this page of the dialog ("%1" was looked for as "%2"). The help may not be installed.</source>
        <extracomment>%1: the page's help topic, %2: path of the help page looked for</extracomment>
        <translation>There is no help page for this page of the dialog ("%1" was looked for as "%2"). The help may not be installed.</translation>
    </message>
    <message id="ERR_WEX_HELP_NOT_OPENED">
        <source>The help page "%1" could not be shown.</source>
        <extracomment>%1: path of the help page</extracomment>
        <translation>The help page "%1" could not be shown.</translation>
    </message>
</context>
</TS>
