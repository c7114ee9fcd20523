<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="ERR_CANT_CREATE_OBJECT">
        <source>The component "%1" could not be created. The installation may be incomplete.</source>
        <extracomment>%1: class name of the component</extracomment>
        <translation>The component "%1" could not be created. The installation may be incomplete.</translation>
    </message>
    <message id="ERR_CANT_LOAD_RESOURCES">
        <source>The resource library "%1" could not be loaded. Please reinstall the program.</source>
        <extracomment>%1: path of the resource file</extracomment>
        <translation>The resource library "%1" could not be loaded. Please reinstall the program.</translation>
    </message>
    <message id="ERR_INTERNAL_ERROR">
        <source>Internal program error in %1, line %2.</source>
        <extracomment>%1: source file, %2: line number</extracomment>
        <translation>Internal program error in %1, line %2.</translation>
    </message>
    <message id="ERR_FILE_OPERATION">
        <source>Cannot access the file "%1": %2</source>
        <extracomment>%1: file name, %2: reason given by the system</extracomment>
        <translation>Cannot access the file "%1": %2</translation>
    </message>
    <message id="ERR_OUT_OF_MEMORY">
        <source>There is not enough memory to complete the operation.</source>
        <translation>There is not enough memory to complete the operation.</translation>
    </message>
    <message id="ERR_BAD_ARCHIVE">
        <source>The stored data "%1" is damaged or was written by an incompatible version of the program.</source>
        <extracomment>%1: name of the archive, when known</extracomment>
        <translation>The stored data "%1" is damaged or was written by an incompatible version of the program.</translation>
    </message>
    <message id="ERR_CANT_LOAD_DLL">
        <source>The library or function %1 could not be loaded. %2</source>
        <extracomment>%1: library file name, or "library (function)"; %2: the loader's reason, may be empty</extracomment>
        <translation>The library or function %1 could not be loaded. %2</translation>
    </message>
    <message id="ERR_NO_GDI_RESOURCE">
        <source>There are not enough graphics resources to complete the operation.</source>
        <translation>There are not enough graphics resources to complete the operation.</translation>
    </message>
</context>
</TS>
