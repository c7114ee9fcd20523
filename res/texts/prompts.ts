<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="PROMPT_57634">
        <source>Copies the selection to the clipboard.</source>
        <extracomment>status bar prompt of Copy</extracomment>
        <translation>Copies the selection to the clipboard.</translation>
    </message>
    <message id="PROMPT_57642">
        <source>Selects everything.</source>
        <extracomment>status bar prompt of Select All</extracomment>
        <translation>Selects everything.</translation>
    </message>
    <message id="PROMPT_57636">
        <source>Finds a text.</source>
        <extracomment>status bar prompt of Find</extracomment>
        <translation>Finds a text.</translation>
    </message>
    <message id="PROMPT_40231">
        <source>Finds the next occurrence of the text.</source>
        <extracomment>status bar prompt of Find Next</extracomment>
        <translation>Finds the next occurrence of the text.</translation>
    </message>
    <message id="PROMPT_40893">
        <source>Saves all messages to a text file.</source>
        <extracomment>status bar prompt of Export</extracomment>
        <translation>Saves all messages to a text file.</translation>
    </message>
</context>
</TS>
