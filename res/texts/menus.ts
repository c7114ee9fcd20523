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
</context>
</TS>
