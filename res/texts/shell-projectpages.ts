<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_SH_CLASS_TREE_NOT_LOADED">
        <source>No classification tree is loaded.</source>
        <translation>No classification tree is loaded.</translation>
    </message>
    <message id="MSG_SH_CFL_FILES_FILTER">
        <source>Classification trees (*.cfl)</source>
        <translation>Classification trees (*.cfl)</translation>
    </message>
    <message id="MSG_SH_USELESS_CLASSIFICATION_TREE">
        <source>No section of the project's document definitions uses a class of this classification tree. Load it anyway?</source>
        <translation>No section of the project's document definitions uses a class of this classification tree. Load it anyway?</translation>
    </message>
    <message id="MSG_SH_EMPTY_PAGE_SETTINGS_CAPTION">
        <source>Empty Pages</source>
        <translation>Empty Pages</translation>
    </message>
    <message id="MSG_SH_EMPTY_PAGE_USE_MARGINS">
        <source>&amp;Leave out the margins</source>
        <translation>&amp;Leave out the margins</translation>
    </message>
    <message id="MSG_SH_EMPTY_PAGE_MARGIN_LEFT">
        <source>Left:</source>
        <translation>Left:</translation>
    </message>
    <message id="MSG_SH_EMPTY_PAGE_MARGIN_TOP">
        <source>Top:</source>
        <translation>Top:</translation>
    </message>
    <message id="MSG_SH_EMPTY_PAGE_MARGIN_RIGHT">
        <source>Right:</source>
        <translation>Right:</translation>
    </message>
    <message id="MSG_SH_EMPTY_PAGE_MARGIN_BOTTOM">
        <source>Bottom:</source>
        <translation>Bottom:</translation>
    </message>
    <message id="MSG_SH_EMPTY_PAGE_LIMITS">
        <source>Limits</source>
        <translation>Limits</translation>
    </message>
    <message id="MSG_SH_EMPTY_PAGE_LIMIT_1">
        <source>Largest &amp;dark area:</source>
        <translation>Largest &amp;dark area:</translation>
    </message>
    <message id="MSG_SH_EMPTY_PAGE_LIMIT_2">
        <source>Largest &amp;number of dark areas:</source>
        <translation>Largest &amp;number of dark areas:</translation>
    </message>
    <message id="MSG_SH_EMPTY_PAGE_LIMIT_3">
        <source>Largest &amp;share of dark pixels:</source>
        <translation>Largest &amp;share of dark pixels:</translation>
    </message>
    <message id="MSG_SH_EMPTY_PAGE_LIMIT_4">
        <source>Largest &amp;noise:</source>
        <translation>Largest &amp;noise:</translation>
    </message>
    <message id="MSG_SH_PROJECT_NAME">
        <source>Project</source>
        <translation>Project</translation>
    </message>
    <message id="MSG_SH_PROJECT_PATH">
        <source>Folder</source>
        <translation>Folder</translation>
    </message>
    <message id="MNU_SH_VERIFICATION_OPTIONS">
        <source>&amp;Options...</source>
        <translation>&amp;Options...</translation>
    </message>
    <message id="PROMPT_40557">
        <source>Sets how verification cells and fields are shown.</source>
        <translation>Sets how verification cells and fields are shown.</translation>
    </message>
    <message id="MSG_SH_VERIFICATION_OPTIONS">
        <source>Verification Options</source>
        <translation>Verification Options</translation>
    </message>
    <message id="MSG_SH_SURROUNDING_AREA_NONE">
        <source>None</source>
        <translation>None</translation>
    </message>
    <message id="MSG_SH_SURROUNDING_AREA_SMALL">
        <source>Small</source>
        <translation>Small</translation>
    </message>
    <message id="MSG_SH_SURROUNDING_AREA_MEDIUM">
        <source>Medium</source>
        <translation>Medium</translation>
    </message>
    <message id="MSG_SH_SURROUNDING_AREA_LARGE">
        <source>Large</source>
        <translation>Large</translation>
    </message>
    <message id="MSG_SH_SURROUNDING_AREA_MAXIMUM">
        <source>Maximum</source>
        <translation>Maximum</translation>
    </message>
    <message id="MSG_SH_ADJACENT_AREA_WILL_BE_USED_NEXT_SESSION">
        <source>The new surrounding area is used from the next verification session on.</source>
        <translation>The new surrounding area is used from the next verification session on.</translation>
    </message>
</context>
</TS>
