<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="ERR_NO_DIALOG_RESOURCE">
        <source>The dialog template "%1" is missing from the resource library.</source>
        <extracomment>%1: resource key</extracomment>
        <translation>The dialog template "%1" is missing from the resource library.</translation>
    </message>
    <message id="ERR_NO_MENU_RESOURCE">
        <source>The menu "%1" is missing from the resource library.</source>
        <extracomment>%1: resource key</extracomment>
        <translation>The menu "%1" is missing from the resource library.</translation>
    </message>
    <message id="ERR_NO_ACCELERATOR_RESOURCE">
        <source>The keyboard shortcut table "%1" is missing from the resource library.</source>
        <extracomment>%1: resource key</extracomment>
        <translation>The keyboard shortcut table "%1" is missing from the resource library.</translation>
    </message>
    <message id="ERR_NO_TOOLBAR_RESOURCE">
        <source>The tool bar "%1" is missing from the resource library.</source>
        <extracomment>%1: resource key</extracomment>
        <translation>The tool bar "%1" is missing from the resource library.</translation>
    </message>
    <message id="ERR_NO_IMAGE_RESOURCE">
        <source>The image "%1" is missing from the resource library.</source>
        <extracomment>%1: resource key of a bitmap, icon or cursor</extracomment>
        <translation>The image "%1" is missing from the resource library.</translation>
    </message>
    <message id="ERR_NO_STRING_RESOURCE">
        <source>The text with number %1 is missing from the resource library.</source>
        <extracomment>%1: command number</extracomment>
        <translation>The text with number %1 is missing from the resource library.</translation>
    </message>
    <message id="ERR_BAD_RESOURCE">
        <source>The resource "%1" in the resource library is damaged: %2</source>
        <extracomment>%1: resource key, %2: what is wrong</extracomment>
        <translation>The resource "%1" in the resource library is damaged: %2</translation>
    </message>
</context>
</TS>
