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
    <message id="PROMPT_41108">
        <source>Chooses which columns the list shows, in which order and how wide.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Chooses which columns the list shows, in which order and how wide.</translation>
    </message>
    <message id="PROMPT_41110">
        <source>Shows the list in its original order.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the list in its original order.</translation>
    </message>
    <message id="PROMPT_40004">
        <source>Inserts a repetition of the preceding piece any number of times.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Inserts a repetition of the preceding piece any number of times.</translation>
    </message>
    <message id="PROMPT_40005">
        <source>Inserts a class of characters that you pick.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Inserts a class of characters that you pick.</translation>
    </message>
    <message id="PROMPT_40006">
        <source>Inserts a class of all characters except those you pick.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Inserts a class of all characters except those you pick.</translation>
    </message>
    <message id="PROMPT_40007">
        <source>Inserts an alternative.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Inserts an alternative.</translation>
    </message>
    <message id="PROMPT_40008">
        <source>Inserts a number of repetitions of the preceding piece.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Inserts a number of repetitions of the preceding piece.</translation>
    </message>
    <message id="PROMPT_40009">
        <source>Inserts any lowercase letter of the language.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Inserts any lowercase letter of the language.</translation>
    </message>
    <message id="PROMPT_40010">
        <source>Inserts any uppercase letter of the language.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Inserts any uppercase letter of the language.</translation>
    </message>
    <message id="PROMPT_40011">
        <source>Inserts any digit.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Inserts any digit.</translation>
    </message>
    <message id="PROMPT_40012">
        <source>Inserts any space character.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Inserts any space character.</translation>
    </message>
    <message id="PROMPT_40013">
        <source>Inserts any letter of the language or digit.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Inserts any letter of the language or digit.</translation>
    </message>
</context>
</TS>
