<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_SH_SCAN_DIALOG_DEFAULT">
        <source>Default</source>
        <translation>Default</translation>
    </message>
    <message id="MSG_SH_SCAN_DIALOG_DPI">
        <source>dpi</source>
        <translation>dpi</translation>
    </message>
    <message id="MSG_SH_SCAN_DIALOG_FOR_NORMAL_TEXT">
        <source>(for normal text)</source>
        <translation>(for normal text)</translation>
    </message>
    <message id="MSG_SH_SCAN_DIALOG_FOR_SMALL_TEXT">
        <source>(for small text)</source>
        <translation>(for small text)</translation>
    </message>
    <message id="MSG_SH_SCAN_DIALOG_BLACK_WHITE">
        <source>Black and white</source>
        <translation>Black and white</translation>
    </message>
    <message id="MSG_SH_SCAN_DIALOG_GRAYSCALE">
        <source>Grayscale</source>
        <translation>Grayscale</translation>
    </message>
    <message id="MSG_SH_SCAN_DIALOG_COLOR">
        <source>Color</source>
        <translation>Color</translation>
    </message>
    <message id="MSG_SH_SCAN_DIALOG_AUTOMATIC_SCANNER">
        <source>Automatic (by the scanner)</source>
        <translation>Automatic (by the scanner)</translation>
    </message>
    <message id="MSG_SH_SCAN_DIALOG_MANUAL_BRIGHTNESS">
        <source>Manual</source>
        <translation>Manual</translation>
    </message>
    <message id="MSG_SH_SCAN_DIALOG_NOCOMPRESSION">
        <source>No compression</source>
        <translation>No compression</translation>
    </message>
    <message id="MSG_SH_SCAN_DIALOG_GROUP3">
        <source>CCITT Group 3</source>
        <translation>CCITT Group 3</translation>
    </message>
    <message id="MSG_SH_SCAN_DIALOG_GROUP4">
        <source>CCITT Group 4</source>
        <translation>CCITT Group 4</translation>
    </message>
    <message id="MSG_SH_SCAN_DIALOG_JPEG">
        <source>JPEG</source>
        <translation>JPEG</translation>
    </message>
    <message id="MSG_SH_SCAN_DIALOG_MAXSIZE">
        <source>Whole scan area</source>
        <translation>Whole scan area</translation>
    </message>
    <message id="MSG_SH_SCAN_DIALOG_SELECTION">
        <source>Custom area</source>
        <translation>Custom area</translation>
    </message>
    <message id="MSG_SH_SCAN_DIALOG_CUSTOM">
        <source>Custom size...</source>
        <translation>Custom size...</translation>
    </message>
    <message id="MSG_SH_SCAN_DIALOG_PIXEL">
        <source>pixels</source>
        <translation>pixels</translation>
    </message>
    <message id="MSG_SH_SCAN_DIALOG_SCAN">
        <source>&amp;Scan</source>
        <translation>&amp;Scan</translation>
    </message>
    <message id="MSG_SH_SCAN_DIALOG_STOP_SCAN">
        <source>&amp;Stop</source>
        <translation>&amp;Stop</translation>
    </message>
    <message id="MSG_SH_SCAN_DIALOG_ONLY_NUMBER">
        <source>Only digits can be typed here.</source>
        <translation>Only digits can be typed here.</translation>
    </message>
    <message id="MSG_SH_SCAN_DIALOG_UNACCEPTABLE_CHAR">
        <source>Unacceptable character</source>
        <translation>Unacceptable character</translation>
    </message>
    <message id="MSG_SH_SCAN_DIALOG_PAUSE_VALUE_MUST_BE_POSITIVE">
        <source>The pause must be a whole number of seconds, 0 or more.</source>
        <translation>The pause must be a whole number of seconds, 0 or more.</translation>
    </message>
    <message id="MSG_SH_SCAN_DIALOG_WIDTH_RESTRICTIONS">
        <source>The width must be more than 0 and at most %1 %2.</source>
        <extracomment>%1: the largest width; %2: the unit</extracomment>
        <translation>The width must be more than 0 and at most %1 %2.</translation>
    </message>
    <message id="MSG_SH_SCAN_DIALOG_HEIGHT_RESTRICTIONS">
        <source>The height must be more than 0 and at most %1 %2.</source>
        <extracomment>%1: the largest height; %2: the unit</extracomment>
        <translation>The height must be more than 0 and at most %1 %2.</translation>
    </message>
    <message id="MSG_SH_SCAN_DIALOG_MM">
        <source>mm</source>
        <translation>mm</translation>
    </message>
    <message id="MSG_SH_SCAN_DIALOG_INCHES">
        <source>inches</source>
        <translation>inches</translation>
    </message>
    <message id="MSG_SH_SCAN_SETTINGS_NOT_STORED">
        <source>The settings of the scanner "%1" could not be kept for the next scan: %2</source>
        <extracomment>%1: scan source; %2: the reason</extracomment>
        <translation>The settings of the scanner "%1" could not be kept for the next scan: %2</translation>
    </message>
    <message id="MSG_SH_A0_SIZE">
        <source>A0</source>
        <translation>A0</translation>
    </message>
    <message id="MSG_SH_A1_SIZE">
        <source>A1</source>
        <translation>A1</translation>
    </message>
    <message id="MSG_SH_A2_SIZE">
        <source>A2</source>
        <translation>A2</translation>
    </message>
    <message id="MSG_SH_A3_SIZE">
        <source>A3</source>
        <translation>A3</translation>
    </message>
    <message id="MSG_SH_A4_SIZE">
        <source>A4</source>
        <translation>A4</translation>
    </message>
    <message id="MSG_SH_A5_SIZE">
        <source>A5</source>
        <translation>A5</translation>
    </message>
    <message id="MSG_SH_TABLOID_SIZE">
        <source>Tabloid</source>
        <translation>Tabloid</translation>
    </message>
    <message id="MSG_SH_LEGAL_SIZE">
        <source>Legal</source>
        <translation>Legal</translation>
    </message>
    <message id="MSG_SH_LETTER_SIZE">
        <source>Letter</source>
        <translation>Letter</translation>
    </message>
    <message id="MSG_SH_QUARTO_SIZE">
        <source>Quarto</source>
        <translation>Quarto</translation>
    </message>
    <message id="MSG_SH_EXECUTIVE_SIZE">
        <source>Executive</source>
        <translation>Executive</translation>
    </message>
    <message id="MSG_SH_STATEMENT_SIZE">
        <source>Statement</source>
        <translation>Statement</translation>
    </message>
    <message id="MSG_SH_B1_ISO_SIZE">
        <source>B1 (ISO)</source>
        <translation>B1 (ISO)</translation>
    </message>
    <message id="MSG_SH_B2_ISO_SIZE">
        <source>B2 (ISO)</source>
        <translation>B2 (ISO)</translation>
    </message>
    <message id="MSG_SH_B3_ISO_SIZE">
        <source>B3 (ISO)</source>
        <translation>B3 (ISO)</translation>
    </message>
    <message id="MSG_SH_B4_ISO_SIZE">
        <source>B4 (ISO)</source>
        <translation>B4 (ISO)</translation>
    </message>
    <message id="MSG_SH_B5_ISO_SIZE">
        <source>B5 (ISO)</source>
        <translation>B5 (ISO)</translation>
    </message>
    <message id="MSG_SH_B6_ISO_SIZE">
        <source>B6 (ISO)</source>
        <translation>B6 (ISO)</translation>
    </message>
    <message id="MSG_SH_C3_SIZE">
        <source>C3</source>
        <translation>C3</translation>
    </message>
    <message id="MSG_SH_C4_SIZE">
        <source>C4</source>
        <translation>C4</translation>
    </message>
    <message id="MSG_SH_C5_SIZE">
        <source>C5</source>
        <translation>C5</translation>
    </message>
    <message id="MSG_SH_C6_SIZE">
        <source>C6</source>
        <translation>C6</translation>
    </message>
    <message id="MSG_SH_B4_JIS_SIZE">
        <source>B4 (JIS)</source>
        <translation>B4 (JIS)</translation>
    </message>
    <message id="MSG_SH_B5_JIS_SIZE">
        <source>B5 (JIS)</source>
        <translation>B5 (JIS)</translation>
    </message>
    <message id="MSG_SH_B6_JIS_SIZE">
        <source>B6 (JIS)</source>
        <translation>B6 (JIS)</translation>
    </message>
    <message id="MSG_SH_FANFOLD_SIZE">
        <source>US standard fanfold</source>
        <translation>US standard fanfold</translation>
    </message>
    <message id="MSG_SH_FOLIO_SIZE">
        <source>Folio</source>
        <translation>Folio</translation>
    </message>
    <message id="MSG_SH_SLIDE_SIZE">
        <source>Slide</source>
        <translation>Slide</translation>
    </message>
    <message id="MSG_SH_GERMAN_LEGAL_FANFOLD_SIZE">
        <source>German legal fanfold</source>
        <translation>German legal fanfold</translation>
    </message>
    <message id="MSG_SH_GERMAN_FANFOLD_SIZE">
        <source>German standard fanfold</source>
        <translation>German standard fanfold</translation>
    </message>
    <message id="MSG_SH_RA2_SIZE">
        <source>RA2</source>
        <translation>RA2</translation>
    </message>
    <message id="MSG_SH_RA3_SIZE">
        <source>RA3</source>
        <translation>RA3</translation>
    </message>
    <message id="MSG_SH_RA4_SIZE">
        <source>RA4</source>
        <translation>RA4</translation>
    </message>
    <message id="MSG_SH_DL_SIZE">
        <source>DL envelope</source>
        <translation>DL envelope</translation>
    </message>
    <message id="MSG_SH_ENVELOPE_14_SIZE">
        <source>Envelope #14</source>
        <translation>Envelope #14</translation>
    </message>
    <message id="MSG_SH_ENVELOPE_12_SIZE">
        <source>Envelope #12</source>
        <translation>Envelope #12</translation>
    </message>
    <message id="MSG_SH_ENVELOPE_11_SIZE">
        <source>Envelope #11</source>
        <translation>Envelope #11</translation>
    </message>
    <message id="MSG_SH_ENVELOPE_10_SIZE">
        <source>Envelope #10</source>
        <translation>Envelope #10</translation>
    </message>
    <message id="MSG_SH_ENVELOPE_9_SIZE">
        <source>Envelope #9</source>
        <translation>Envelope #9</translation>
    </message>
    <message id="MSG_SH_ENVELOPE_CHECK_SIZE">
        <source>Check envelope</source>
        <translation>Check envelope</translation>
    </message>
    <message id="MSG_SH_ENVELOPE_MONARCH_SIZE">
        <source>Monarch envelope</source>
        <translation>Monarch envelope</translation>
    </message>
    <message id="DLG_SH_SCAN_DIALOG_LABEL2160">
        <source>&amp;Resolution:</source>
        <translation>&amp;Resolution:</translation>
    </message>
    <message id="DLG_SH_SCAN_DIALOG_LABEL2161">
        <source>C&amp;olor:</source>
        <translation>C&amp;olor:</translation>
    </message>
    <message id="DLG_SH_SCAN_DIALOG_LABEL2162">
        <source>Co&amp;mpression:</source>
        <translation>Co&amp;mpression:</translation>
    </message>
    <message id="DLG_SH_SCAN_DIALOG_LABEL2163">
        <source>&amp;Brightness:</source>
        <translation>&amp;Brightness:</translation>
    </message>
    <message id="DLG_SH_SCAN_DIALOG_LABEL2168">
        <source>&amp;Size:</source>
        <translation>&amp;Size:</translation>
    </message>
    <message id="DLG_SH_SCAN_DIALOG_CTL2176">
        <source>&amp;Pause between pages:</source>
        <translation>&amp;Pause between pages:</translation>
    </message>
    <message id="DLG_SH_SCAN_DIALOG_LABEL2178">
        <source>seconds</source>
        <translation>seconds</translation>
    </message>
    <message id="DLG_SH_SCAN_DIALOG_LABEL2158">
        <source>Scanning</source>
        <translation>Scanning</translation>
    </message>
    <message id="DLG_SH_SCAN_DIALOG_CTL2159">
        <source>&amp;Default settings</source>
        <translation>&amp;Default settings</translation>
    </message>
    <message id="DLG_SH_SCAN_DIALOG_CTL2180">
        <source>&amp;Scan</source>
        <translation>&amp;Scan</translation>
    </message>
    <message id="DLG_SH_SCAN_DIALOG_CTL2181">
        <source>&amp;Close</source>
        <translation>&amp;Close</translation>
    </message>
    <message id="DLG_SH_SCAN_DIALOG_LABEL2167">
        <source>Paper</source>
        <translation>Paper</translation>
    </message>
    <message id="DLG_SH_SCAN_DIALOG_LABEL2172">
        <source>Pages</source>
        <translation>Pages</translation>
    </message>
    <message id="DLG_SH_SCAN_DIALOG_CTL2174">
        <source>Pages from the &amp;feeder</source>
        <translation>Pages from the &amp;feeder</translation>
    </message>
    <message id="DLG_SH_SCAN_DIALOG_CTL2175">
        <source>Both sides (d&amp;uplex)</source>
        <translation>Both sides (d&amp;uplex)</translation>
    </message>
    <message id="DLG_SH_SCAN_DIALOG_CTL2179">
        <source>&amp;Minimize while scanning</source>
        <translation>&amp;Minimize while scanning</translation>
    </message>
    <message id="DLG_SH_SCAN_DIALOG_CTL2183">
        <source>&amp;Preview</source>
        <translation>&amp;Preview</translation>
    </message>
    <message id="DLG_SH_SCAN_DIALOG_TITLE">
        <source>Scan</source>
        <translation>Scan</translation>
    </message>
    <message id="DLG_SH_SELECT_SCANNER_LABEL1802">
        <source>&amp;Scanner:</source>
        <translation>&amp;Scanner:</translation>
    </message>
    <message id="DLG_SH_SELECT_SCANNER_TITLE">
        <source>Select Scanner</source>
        <translation>Select Scanner</translation>
    </message>
    <message id="DLG_SH_CUSTOM_PAPER_SIZE_DIALOG_LABEL2185">
        <source>&amp;Width:</source>
        <translation>&amp;Width:</translation>
    </message>
    <message id="DLG_SH_CUSTOM_PAPER_SIZE_DIALOG_LABEL2184">
        <source>&amp;Height:</source>
        <translation>&amp;Height:</translation>
    </message>
    <message id="DLG_SH_CUSTOM_PAPER_SIZE_DIALOG_CTL2186">
        <source>&amp;Millimeters</source>
        <translation>&amp;Millimeters</translation>
    </message>
    <message id="DLG_SH_CUSTOM_PAPER_SIZE_DIALOG_CTL2187">
        <source>&amp;Inches</source>
        <translation>&amp;Inches</translation>
    </message>
    <message id="DLG_SH_CUSTOM_PAPER_SIZE_DIALOG_TITLE">
        <source>Custom Paper Size</source>
        <translation>Custom Paper Size</translation>
    </message>
</context>
</TS>
