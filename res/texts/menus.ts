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
</context>
</TS>
