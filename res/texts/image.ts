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
    <message id="MSG_IMG_FORMAT_HOLDS_ONE_IMAGE">
        <source>The file "%1" can hold only one image. Please choose a multi-page format such as TIFF or PDF to save several pages.</source>
        <extracomment>%1: file name</extracomment>
        <translation>The file "%1" can hold only one image. Please choose a multi-page format such as TIFF or PDF to save several pages.</translation>
    </message>
    <message id="MSG_IMG_FORMAT_NOT_AVAILABLE">
        <source>Images cannot be saved in the chosen format (number %1) on this computer.</source>
        <extracomment>%1: number of the image format</extracomment>
        <translation>Images cannot be saved in the chosen format (number %1) on this computer.</translation>
    </message>
    <message id="MSG_IMG_NOT_AN_IMAGE">
        <source>The data is not an image this program can read.</source>
        <translation>The data is not an image this program can read.</translation>
    </message>
</context>
</TS>
