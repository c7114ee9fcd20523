<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_SH_SEARCH_TEXT_AT_THE_BEGINNING">
        <source>The end of the script was reached. Continue searching from the beginning?</source>
        <extracomment>question of the script editor's find dialog after a forward search found nothing more</extracomment>
        <translation>The end of the script was reached. Continue searching from the beginning?</translation>
    </message>
    <message id="MSG_SH_SEARCH_TEXT_AT_THE_END">
        <source>The beginning of the script was reached. Continue searching from the end?</source>
        <extracomment>question of the script editor's find dialog after a backward search found nothing more</extracomment>
        <translation>The beginning of the script was reached. Continue searching from the end?</translation>
    </message>
</context>
</TS>
