<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MNU_SH_TEMPLATE_LIST_POPUP">
        <source>Definition</source>
        <extracomment>context menu of the definition list</extracomment>
        <translation>Definition</translation>
    </message>
    <message id="MNU_SH_TEMPLATE_LIST_OPEN">
        <source>&amp;Open</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Open</translation>
    </message>
    <message id="MNU_SH_TEMPLATE_LIST_PUBLISH">
        <source>&amp;Publish</source>
        <extracomment>menu item: the checked-out definitions' changes become the version documents are processed by</extracomment>
        <translation>&amp;Publish</translation>
    </message>
    <message id="MNU_SH_TEMPLATE_LIST_DISCARD">
        <source>Discard C&amp;hanges</source>
        <extracomment>menu item: the checked-out definitions go back to how they were checked out</extracomment>
        <translation>Discard C&amp;hanges</translation>
    </message>
    <message id="MNU_SH_TEMPLATE_LIST_COPY">
        <source>&amp;Copy</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Copy</translation>
    </message>
    <message id="MNU_SH_TEMPLATE_LIST_DELETE">
        <source>&amp;Delete	Del</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Delete	Del</translation>
    </message>
    <message id="MNU_SH_TEMPLATE_LIST_RENAME">
        <source>&amp;Rename	F2</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Rename	F2</translation>
    </message>
    <message id="MNU_SH_TEMPLATE_LIST_MOVE_UP">
        <source>Move &amp;Up	Alt+Up</source>
        <extracomment>menu item</extracomment>
        <translation>Move &amp;Up	Alt+Up</translation>
    </message>
    <message id="MNU_SH_TEMPLATE_LIST_MOVE_DOWN">
        <source>Move Do&amp;wn	Alt+Down</source>
        <extracomment>menu item</extracomment>
        <translation>Move Do&amp;wn	Alt+Down</translation>
    </message>
    <message id="MNU_SH_TEMPLATE_LIST_ENABLE">
        <source>&amp;Enable</source>
        <extracomment>menu item</extracomment>
        <translation>&amp;Enable</translation>
    </message>
    <message id="MNU_SH_TEMPLATE_LIST_DISABLE">
        <source>D&amp;isable</source>
        <extracomment>menu item</extracomment>
        <translation>D&amp;isable</translation>
    </message>
    <message id="MNU_SH_TEMPLATE_LIST_PROPERTIES">
        <source>P&amp;roperties	Alt+Enter</source>
        <extracomment>menu item</extracomment>
        <translation>P&amp;roperties	Alt+Enter</translation>
    </message>
    <message id="MSG_SH_TEMPLATE_LIST_PUBLISH">
        <source>&amp;Publish</source>
        <extracomment>button</extracomment>
        <translation>&amp;Publish</translation>
    </message>
    <message id="MSG_SH_TEMPLATE_LIST_DISCARD">
        <source>Discard C&amp;hanges</source>
        <extracomment>button</extracomment>
        <translation>Discard C&amp;hanges</translation>
    </message>
    <message id="MSG_SH_PUBLISH_TEMPLATE_CONFIRM">
        <source>Publish the changes of the selected document definitions? Documents processed from now on use them.</source>
        <extracomment>question</extracomment>
        <translation>Publish the changes of the selected document definitions? Documents processed from now on use them.</translation>
    </message>
    <message id="MSG_SH_DISCARD_TEMPLATE_CHANGES_CONFIRM">
        <source>Discard the changes of the selected document definitions? They go back to how they were when they were opened for editing.</source>
        <extracomment>question</extracomment>
        <translation>Discard the changes of the selected document definitions? They go back to how they were when they were opened for editing.</translation>
    </message>
    <message id="MSG_SH_CHECKINING">
        <source>Publishing document definitions...</source>
        <extracomment>wait text</extracomment>
        <translation>Publishing document definitions...</translation>
    </message>
    <message id="MSG_SH_UNDO_CHECKOUTING">
        <source>Discarding changes of document definitions...</source>
        <extracomment>wait text</extracomment>
        <translation>Discarding changes of document definitions...</translation>
    </message>
    <message id="MSG_SH_NO_HANDPRINTED_SUPPORT_FOR_FORMATS_IN_FIELD">
        <source>The characters %1 cannot be read as handprint: the field "%2" is read as handprint, and its formats are written with them.</source>
        <extracomment>warning of the definition check; %1 the characters, %2 the field's name</extracomment>
        <translation>The characters %1 cannot be read as handprint: the field "%2" is read as handprint, and its formats are written with them.</translation>
    </message>
    <message id="MSG_SH_NO_HANDPRINTED_SUPPORT_FOR_LOCALE_IN_FIELD">
        <source>Handprint in %1 cannot be read: the field "%2" is read as handprint, and its formats are written as this locale writes them.</source>
        <extracomment>warning of the definition check; %1 the locale's name, %2 the field's name</extracomment>
        <translation>Handprint in %1 cannot be read: the field "%2" is read as handprint, and its formats are written as this locale writes them.</translation>
    </message>
    <message id="PROMPT_1873">
        <source>Makes the changes of the selected checked-out document definitions the version documents are processed by.
Publish</source>
        <extracomment>status bar prompt of Publish</extracomment>
        <translation>Makes the changes of the selected checked-out document definitions the version documents are processed by.
Publish</translation>
    </message>
    <message id="PROMPT_1872">
        <source>Puts the selected checked-out document definitions back as they were when they were opened for editing.
Discard Changes</source>
        <extracomment>status bar prompt of Discard Changes</extracomment>
        <translation>Puts the selected checked-out document definitions back as they were when they were opened for editing.
Discard Changes</translation>
    </message>
    <message id="PROMPT_2058">
        <source>Adds a copy of each selected document definition.
Copy</source>
        <extracomment>status bar prompt of Copy</extracomment>
        <translation>Adds a copy of each selected document definition.
Copy</translation>
    </message>
    <message id="PROMPT_2091">
        <source>Moves the selected document definitions one place up.
Move Up</source>
        <extracomment>status bar prompt of Move Up</extracomment>
        <translation>Moves the selected document definitions one place up.
Move Up</translation>
    </message>
    <message id="PROMPT_2092">
        <source>Moves the selected document definitions one place down.
Move Down</source>
        <extracomment>status bar prompt of Move Down</extracomment>
        <translation>Moves the selected document definitions one place down.
Move Down</translation>
    </message>
    <message id="PROMPT_40849">
        <source>Enables the selected document definitions.
Enable</source>
        <extracomment>status bar prompt of Enable</extracomment>
        <translation>Enables the selected document definitions.
Enable</translation>
    </message>
    <message id="PROMPT_40858">
        <source>Disables the selected document definitions.
Disable</source>
        <extracomment>status bar prompt of Disable</extracomment>
        <translation>Disables the selected document definitions.
Disable</translation>
    </message>
</context>
</TS>
