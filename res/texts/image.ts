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
    <message id="MSG_IMG_APPEND_NOT_A_FILE">
        <source>"%1" is not a regular file: pages cannot be added to it.</source>
        <extracomment>%1: path of the existing file</extracomment>
        <translation>"%1" is not a regular file: pages cannot be added to it.</translation>
    </message>
    <message id="MSG_IMG_APPEND_TOO_LARGE">
        <source>"%1" is larger than %2 MB: pages cannot be added to it. It was left as it was.</source>
        <extracomment>%1: path of the existing file; %2: the largest size in megabytes</extracomment>
        <translation>"%1" is larger than %2 MB: pages cannot be added to it. It was left as it was.</translation>
    </message>
    <message id="MSG_IMG_APPEND_WRONG_FORMAT">
        <source>"%1" is not a %2 file: pages cannot be added to it. It was left as it was.</source>
        <extracomment>%1: path of the existing file; %2: the format's name (TIFF, PDF)</extracomment>
        <translation>"%1" is not a %2 file: pages cannot be added to it. It was left as it was.</translation>
    </message>
    <message id="MSG_IMG_APPEND_DAMAGED">
        <source>"%1" is damaged or cannot be read (%2): pages cannot be added to it. It was left as it was.</source>
        <extracomment>%1: path of the existing file; %2: what is wrong, as the reading library says it</extracomment>
        <translation>"%1" is damaged or cannot be read (%2): pages cannot be added to it. It was left as it was.</translation>
    </message>
    <message id="MSG_IMG_APPEND_PROTECTED">
        <source>"%1" is protected: pages cannot be added to it. It was left as it was.</source>
        <extracomment>%1: path of the existing PDF file</extracomment>
        <translation>"%1" is protected: pages cannot be added to it. It was left as it was.</translation>
    </message>
    <message id="MSG_IMG_APPEND_NOT_PDFA">
        <source>"%1" is not a PDF/A file: PDF/A pages cannot be added to it. Please choose PDF, or another file name. It was left as it was.</source>
        <extracomment>%1: path of the existing PDF file</extracomment>
        <translation>"%1" is not a PDF/A file: PDF/A pages cannot be added to it. Please choose PDF, or another file name. It was left as it was.</translation>
    </message>
    <message id="MSG_IMG_APPEND_NEEDS_QPDF">
        <source>Pages cannot be added to the PDF file "%1": the program qpdf is not installed.</source>
        <extracomment>%1: path of the existing PDF file</extracomment>
        <translation>Pages cannot be added to the PDF file "%1": the program qpdf is not installed.</translation>
    </message>
    <message id="MSG_IMG_APPEND_FAILED">
        <source>Pages could not be added to "%1" (%2). It was left as it was.</source>
        <extracomment>%1: path of the existing file; %2: what went wrong</extracomment>
        <translation>Pages could not be added to "%1" (%2). It was left as it was.</translation>
    </message>
</context>
</TS>
