<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_IMG_IMAGE_TOO_LARGE">
        <source>The image "%1" is too large to be opened.</source>
        <extracomment>%1: file name</extracomment>
        <translation>The image "%1" is too large to be opened.</translation>
    </message>
</context>
</TS>
