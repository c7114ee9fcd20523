<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="ERR_SH_NOT_UNICODE_TEXT_FILE">
        <source>The file "%1" is not a Unicode (UTF-16) text file.</source>
        <extracomment>%1: file name</extracomment>
        <translation>The file "%1" is not a Unicode (UTF-16) text file.</translation>
    </message>
    <message id="ERR_SH_UNICODE_REVERSE_BYTE_ORDER">
        <source>The file "%1" is a big-endian Unicode text file, which cannot be read. Please save it as little-endian Unicode (UTF-16 LE).</source>
        <extracomment>%1: file name</extracomment>
        <translation>The file "%1" is a big-endian Unicode text file, which cannot be read. Please save it as little-endian Unicode (UTF-16 LE).</translation>
    </message>
    <message id="ERR_SH_UNICODE_TEXT_FILE_DAMAGED">
        <source>The file "%1" is damaged: its text is no valid Unicode (UTF-16) text. It was not read.</source>
        <extracomment>%1: file name</extracomment>
        <translation>The file "%1" is damaged: its text is no valid Unicode (UTF-16) text. It was not read.</translation>
    </message>
    <message id="ERR_SH_UNICODE_TEXT_FILE_NOT_REGULAR">
        <source>"%1" is no regular file. It was not read.</source>
        <extracomment>%1: file name</extracomment>
        <translation>"%1" is no regular file. It was not read.</translation>
    </message>
    <message id="ERR_SH_UNICODE_TEXT_FILE_TOO_LARGE">
        <source>The file "%1" is larger than 32 MB. It was not read.</source>
        <extracomment>%1: file name</extracomment>
        <translation>The file "%1" is larger than 32 MB. It was not read.</translation>
    </message>
    <message id="ERR_TOOLS_UPGRADE_INTERNET_EXPLORER">
        <source>The internet access library of this system is missing or too old. Please install or update it.</source>
        <translation>The internet access library of this system is missing or too old. Please install or update it.</translation>
    </message>
    <message id="MSG_IMG_BMP_BW_UNCOMPRESSED_SAVE_DESCRIPTION">
        <source>BMP, black and white, uncompressed</source>
        <extracomment>description of an image file format</extracomment>
        <translation>BMP, black and white, uncompressed</translation>
    </message>
    <message id="MSG_IMG_BMP_GRAY_UNCOMPRESSED_SAVE_DESCRIPTION">
        <source>BMP, grayscale, uncompressed</source>
        <extracomment>description of an image file format</extracomment>
        <translation>BMP, grayscale, uncompressed</translation>
    </message>
    <message id="MSG_IMG_BMP_COLOR_UNCOMPRESSED_SAVE_DESCRIPTION">
        <source>BMP, color, uncompressed</source>
        <extracomment>description of an image file format</extracomment>
        <translation>BMP, color, uncompressed</translation>
    </message>
    <message id="MSG_IMG_DCX_BW_PACKBITS_SAVE_DESCRIPTION">
        <source>DCX, black and white, PackBits</source>
        <extracomment>description of an image file format</extracomment>
        <translation>DCX, black and white, PackBits</translation>
    </message>
    <message id="MSG_IMG_DCX_GRAY_PACKBITS_SAVE_DESCRIPTION">
        <source>DCX, grayscale, PackBits</source>
        <extracomment>description of an image file format</extracomment>
        <translation>DCX, grayscale, PackBits</translation>
    </message>
    <message id="MSG_IMG_DCX_COLOR_PACKBITS_SAVE_DESCRIPTION">
        <source>DCX, color, PackBits</source>
        <extracomment>description of an image file format</extracomment>
        <translation>DCX, color, PackBits</translation>
    </message>
    <message id="MSG_IMG_DJVU_BW_SAVE_DESCRIPTION">
        <source>DjVu, black and white</source>
        <extracomment>description of an image file format</extracomment>
        <translation>DjVu, black and white</translation>
    </message>
    <message id="MSG_IMG_DJVU_GRAY_SAVE_DESCRIPTION">
        <source>DjVu, grayscale</source>
        <extracomment>description of an image file format</extracomment>
        <translation>DjVu, grayscale</translation>
    </message>
    <message id="MSG_IMG_DJVU_COLOR_SAVE_DESCRIPTION">
        <source>DjVu, color</source>
        <extracomment>description of an image file format</extracomment>
        <translation>DjVu, color</translation>
    </message>
    <message id="MSG_IMG_GIF_BW_LZW_SAVE_DESCRIPTION">
        <source>GIF, black and white, LZW</source>
        <extracomment>description of an image file format</extracomment>
        <translation>GIF, black and white, LZW</translation>
    </message>
    <message id="MSG_IMG_GIF_GRAY_LZW_SAVE_DESCRIPTION">
        <source>GIF, grayscale, LZW</source>
        <extracomment>description of an image file format</extracomment>
        <translation>GIF, grayscale, LZW</translation>
    </message>
    <message id="MSG_IMG_GIF_COLOR_LZW_SAVE_DESCRIPTION">
        <source>GIF, color, LZW</source>
        <extracomment>description of an image file format</extracomment>
        <translation>GIF, color, LZW</translation>
    </message>
    <message id="MSG_IMG_JBIG2_SAVE_DESCRIPTION">
        <source>JBIG2, black and white</source>
        <extracomment>description of an image file format</extracomment>
        <translation>JBIG2, black and white</translation>
    </message>
    <message id="MSG_IMG_JPEG2K_GRAY_SAVE_DESCRIPTION">
        <source>JPEG 2000, grayscale</source>
        <extracomment>description of an image file format</extracomment>
        <translation>JPEG 2000, grayscale</translation>
    </message>
    <message id="MSG_IMG_JPEG2K_COLOR_SAVE_DESCRIPTION">
        <source>JPEG 2000, color</source>
        <extracomment>description of an image file format</extracomment>
        <translation>JPEG 2000, color</translation>
    </message>
    <message id="MSG_IMG_JPEG_GRAY_JFIF_SAVE_DESCRIPTION">
        <source>JPEG, grayscale (JFIF)</source>
        <extracomment>description of an image file format</extracomment>
        <translation>JPEG, grayscale (JFIF)</translation>
    </message>
    <message id="MSG_IMG_JPEG_COLOR_JFIF_SAVE_DESCRIPTION">
        <source>JPEG, color (JFIF)</source>
        <extracomment>description of an image file format</extracomment>
        <translation>JPEG, color (JFIF)</translation>
    </message>
    <message id="MSG_IMG_PCX_BW_PACKBITS_SAVE_DESCRIPTION">
        <source>PCX, black and white, PackBits</source>
        <extracomment>description of an image file format</extracomment>
        <translation>PCX, black and white, PackBits</translation>
    </message>
    <message id="MSG_IMG_PCX_GRAY_PACKBITS_SAVE_DESCRIPTION">
        <source>PCX, grayscale, PackBits</source>
        <extracomment>description of an image file format</extracomment>
        <translation>PCX, grayscale, PackBits</translation>
    </message>
    <message id="MSG_IMG_PCX_COLOR_PACKBITS_SAVE_DESCRIPTION">
        <source>PCX, color, PackBits</source>
        <extracomment>description of an image file format</extracomment>
        <translation>PCX, color, PackBits</translation>
    </message>
    <message id="MSG_IMG_PDF_FORMAT">
        <source>PDF document</source>
        <extracomment>description of an image file format</extracomment>
        <translation>PDF document</translation>
    </message>
    <message id="MSG_IMG_PNG_BW_PNG_SAVE_DESCRIPTION">
        <source>PNG, black and white</source>
        <extracomment>description of an image file format</extracomment>
        <translation>PNG, black and white</translation>
    </message>
    <message id="MSG_IMG_PNG_GRAY_PNG_SAVE_DESCRIPTION">
        <source>PNG, grayscale</source>
        <extracomment>description of an image file format</extracomment>
        <translation>PNG, grayscale</translation>
    </message>
    <message id="MSG_IMG_PNG_COLOR_PNG_SAVE_DESCRIPTION">
        <source>PNG, color</source>
        <extracomment>description of an image file format</extracomment>
        <translation>PNG, color</translation>
    </message>
    <message id="MSG_IMG_TIFF_BW_UNPACKED_SAVE_DESCRIPTION">
        <source>TIFF, black and white, uncompressed</source>
        <extracomment>description of an image file format</extracomment>
        <translation>TIFF, black and white, uncompressed</translation>
    </message>
    <message id="MSG_IMG_TIFF_BW_PACKBITS_SAVE_DESCRIPTION">
        <source>TIFF, black and white, PackBits</source>
        <extracomment>description of an image file format</extracomment>
        <translation>TIFF, black and white, PackBits</translation>
    </message>
    <message id="MSG_IMG_TIFF_BW_CCITT3_SAVE_DESCRIPTION">
        <source>TIFF, black and white, CCITT Group 3</source>
        <extracomment>description of an image file format</extracomment>
        <translation>TIFF, black and white, CCITT Group 3</translation>
    </message>
    <message id="MSG_IMG_TIFF_BW_CCITT4_SAVE_DESCRIPTION">
        <source>TIFF, black and white, CCITT Group 4</source>
        <extracomment>description of an image file format</extracomment>
        <translation>TIFF, black and white, CCITT Group 4</translation>
    </message>
    <message id="MSG_IMG_TIFF_BW_LZW_SAVE_DESCRIPTION">
        <source>TIFF, black and white, LZW</source>
        <extracomment>description of an image file format</extracomment>
        <translation>TIFF, black and white, LZW</translation>
    </message>
    <message id="MSG_IMG_TIFF_BW_ZIP_SAVE_DESCRIPTION">
        <source>TIFF, black and white, ZIP</source>
        <extracomment>description of an image file format</extracomment>
        <translation>TIFF, black and white, ZIP</translation>
    </message>
    <message id="MSG_IMG_TIFF_GRAY_UNPACKED_SAVE_DESCRIPTION">
        <source>TIFF, grayscale, uncompressed</source>
        <extracomment>description of an image file format</extracomment>
        <translation>TIFF, grayscale, uncompressed</translation>
    </message>
    <message id="MSG_IMG_TIFF_GRAY_PACKBITS_SAVE_DESCRIPTION">
        <source>TIFF, grayscale, PackBits</source>
        <extracomment>description of an image file format</extracomment>
        <translation>TIFF, grayscale, PackBits</translation>
    </message>
    <message id="MSG_IMG_TIFF_GRAY_LZW_SAVE_DESCRIPTION">
        <source>TIFF, grayscale, LZW</source>
        <extracomment>description of an image file format</extracomment>
        <translation>TIFF, grayscale, LZW</translation>
    </message>
    <message id="MSG_IMG_TIFF_GRAY_ZIP_SAVE_DESCRIPTION">
        <source>TIFF, grayscale, ZIP</source>
        <extracomment>description of an image file format</extracomment>
        <translation>TIFF, grayscale, ZIP</translation>
    </message>
    <message id="MSG_IMG_TIFF_GRAY_JPEG_SAVE_DESCRIPTION">
        <source>TIFF, grayscale, JPEG</source>
        <extracomment>description of an image file format</extracomment>
        <translation>TIFF, grayscale, JPEG</translation>
    </message>
    <message id="MSG_IMG_TIFF_GRAY_ORVYNLOSSLESS_SAVE_DESCRIPTION">
        <source>TIFF, grayscale, Orvyn lossless</source>
        <extracomment>description of an image file format</extracomment>
        <translation>TIFF, grayscale, Orvyn lossless</translation>
    </message>
    <message id="MSG_IMG_TIFF_COLOR_UNPACKED_SAVE_DESCRIPTION">
        <source>TIFF, color, uncompressed</source>
        <extracomment>description of an image file format</extracomment>
        <translation>TIFF, color, uncompressed</translation>
    </message>
    <message id="MSG_IMG_TIFF_COLOR_PACKBITS_SAVE_DESCRIPTION">
        <source>TIFF, color, PackBits</source>
        <extracomment>description of an image file format</extracomment>
        <translation>TIFF, color, PackBits</translation>
    </message>
    <message id="MSG_IMG_TIFF_COLOR_LZW_SAVE_DESCRIPTION">
        <source>TIFF, color, LZW</source>
        <extracomment>description of an image file format</extracomment>
        <translation>TIFF, color, LZW</translation>
    </message>
    <message id="MSG_IMG_TIFF_COLOR_ZIP_SAVE_DESCRIPTION">
        <source>TIFF, color, ZIP</source>
        <extracomment>description of an image file format</extracomment>
        <translation>TIFF, color, ZIP</translation>
    </message>
    <message id="MSG_IMG_TIFF_COLOR_JPEG_SAVE_DESCRIPTION">
        <source>TIFF, color, JPEG</source>
        <extracomment>description of an image file format</extracomment>
        <translation>TIFF, color, JPEG</translation>
    </message>
    <message id="MSG_IMG_TIFF_COLOR_ORVYNLOSSLESS_SAVE_DESCRIPTION">
        <source>TIFF, color, Orvyn lossless</source>
        <extracomment>description of an image file format</extracomment>
        <translation>TIFF, color, Orvyn lossless</translation>
    </message>
    <message id="MSG_IMG_UNKNOWN_IMAGE_FORMAT">
        <source>Unknown image format</source>
        <extracomment>description of an image file format</extracomment>
        <translation>Unknown image format</translation>
    </message>
</context>
</TS>
