; The default machine image's program: a keyboard and colour test card for the ZI-01.
;
; Zilog mnemonics, 8080 subset only: Debian's one assembler (pasmo) has no Intel syntax.
;
; The card switches the video window in and draws, in the four colour indexes of the palette:
;   - the main keyboard matrix (8 rows x 8 bits) and the extra one (4 rows x 4 bits) as grids of
;     cells, bit 0 on the left, row 0 on top, labelled with their bit and row numbers; a cell is
;     index 2 (blue under palette 0x8F) while its key is up and index 3 (red) while it is held;
;   - the key layout selector: two boxes, "1" and "2", the table in force in index 3; F1 (extra
;     row 1 bit 2, the same position in both tables) switches bit 7 of the byte at 0xBE1D;
;   - the palette step: eight boxes, the active one in index 3; F2 (extra row 1 bit 3) steps
;     latch 0xC1 through the list at `palettes`, which starts with the standard 0x8F;
;   - a bar of the four colour indexes 0, 1, 2, 3 across the bottom, each over its number.
; After drawing the card once it scans the matrix for ever and redraws only the cells and boxes
; whose state changed. It lives in 0x8000-0xAFFF, since 0x0000-0x3FFF reads as 0 while the video
; window is in, and keeps its stack where the image's SP (0xAFB2) puts it.

        org 8000h

; pasmo flags every OUT (n),A as outside the 8080 set, wrongly; emit its bytes directly.
port_out macro port
        defb 0D3h, port
        endm

SELECTOR        equ 0BE1Dh      ; key layout selector byte; bit 7 chooses the second table
FKEY_ROW        equ 1           ; extra row of F1 and F2
F1_BIT          equ 04h         ; switches the key layout table
F2_BIT          equ 08h         ; steps the palette

UNLIT           equ 0Fh         ; four pixels of colour index 2
LIT             equ 0FFh        ; four pixels of colour index 3
LABEL           equ 0F0h        ; glyph mask: colour index 1

; Screen: byte at 4000h + 64*y + x/4. Cells 4 bytes (16 px) by 16 rows, pitch 5 bytes by 20 rows.
ROW_BYTES       equ 64
CELL_SIZE       equ 16*256 + 4  ; rows, bytes
MAIN_GRID       equ 4000h + 14*ROW_BYTES + 2
EXTRA_GRID      equ 4000h + 14*ROW_BYTES + 44
MAIN_BIT_LABELS equ 4000h + 6*ROW_BYTES + 3
EXTRA_BIT_LABELS equ 4000h + 6*ROW_BYTES + 45
MAIN_ROW_LABELS equ 4000h + 19*ROW_BYTES + 0
EXTRA_ROW_LABELS equ 4000h + 19*ROW_BYTES + 42
ROW_PITCH       equ 20*ROW_BYTES

TABLE_BOX_SIZE  equ 16*256 + 5
TABLE1_BOX      equ 4000h + 110*ROW_BYTES + 49
TABLE2_BOX      equ 4000h + 110*ROW_BYTES + 57
TABLE_LABELS    equ 4000h + 116*ROW_BYTES

PALETTE_BOX_SIZE equ 12*256 + 5
PALETTE_BOXES   equ 4000h + 180*ROW_BYTES + 8  ; box s at + 7*s
PALETTE_F2      equ 4000h + 184*ROW_BYTES + 2
PALETTE_DIGITS  equ 4000h + 196*ROW_BYTES + 10
COLOUR_DIGITS   equ 4000h + 249*ROW_BYTES + 7
COLOUR_BAR      equ 4000h + 210*ROW_BYTES
COLOUR_BAR_SIZE equ 36*256 + 16

GLYPH_F         equ 8

start:
        ld a,0FDh               ; bit 1 of latch 0xC2 clear: video window in
        port_out 0C2h
        call draw_card
scan:
        call scan_main
        call scan_extra
        call function_keys
        jp scan

; ---- Keyboard scan ------------------------------------------------------------------------------

; Reads main rows 0..7 (row r selected by a 0 in bit r of latch 0xD0) and redraws changed cells.
scan_main:
        ld hl,MAIN_GRID
        ld (grid),hl
        ld hl,keys_main
        ld bc,0FE00h            ; B: row select, C: row
sm_row:
        ld a,b
        port_out 0D0h
        in a,(0D1h)
        cpl                     ; held keys as 1 bits
        call row_changed
        inc hl
        inc c
        ld a,b
        rlca
        ld b,a
        jp c,sm_row             ; until the 0 has passed bit 7
        ret

; Reads extra rows 0..3 (selected by bits 0-3 of latch 0xD2, keys in bits 4-7 of the port).
scan_extra:
        ld hl,EXTRA_GRID
        ld (grid),hl
        ld hl,keys_extra
        ld bc,0FE00h
se_row:
        ld a,b
        port_out 0D2h
        in a,(0D2h)
        cpl
        rrca
        rrca
        rrca
        rrca
        and 0Fh
        call row_changed
        inc hl
        inc c
        ld a,b
        rlca
        ld b,a
        ld a,c
        cp 4
        jp nz,se_row
        ret

; A: the row's held keys, (HL): the row as last drawn, C: the row number, `grid`: its grid.
; Stores the new row and redraws the cells of the bits that changed. Keeps BC and HL.
row_changed:
        ld d,a
        xor (hl)
        ret z
        ld (hl),d
        push hl
        push bc
        ld e,a                  ; changed bits
        ld a,c
        ld (cell_row),a
        ld c,0                  ; bit = column
rc_bit:
        ld a,e
        or a                    ; also clears carry for the shift
        jp z,rc_done
        rra
        ld e,a
        jp nc,rc_next
        push de
        push bc
        ld a,d
        rrca                    ; this bit's new state into carry
        ld e,LIT
        jp c,rc_draw
        ld e,UNLIT
rc_draw:
        ld a,(cell_row)
        call draw_cell
        pop bc
        pop de
rc_next:
        ld a,d
        rrca
        ld d,a
        inc c
        jp rc_bit
rc_done:
        pop bc
        pop hl
        ret

; ---- F1 and F2 ----------------------------------------------------------------------------------

function_keys:
        ld a,(keys_extra + FKEY_ROW)
        ld b,a
        ld a,(fkeys_seen)
        cpl
        and b                   ; keys gone down since the last scan
        ld c,a
        ld a,b
        ld (fkeys_seen),a
        ld a,c
        and F1_BIT
        call nz,switch_table
        ld a,c
        and F2_BIT
        call nz,next_palette
        ret

; Keeps BC.
switch_table:
        ld a,(SELECTOR)
        xor 80h
        ld (SELECTOR),a
        ; fall through

; Lights the box of the key layout table in force, darkens the other. Keeps BC.
draw_tables:
        push bc
        ld a,(SELECTOR)
        and 80h
        ld de,LIT*256 + UNLIT   ; D: box 1, E: box 2
        jp z,dt_fill
        ld de,UNLIT*256 + LIT
dt_fill:
        push de
        ld hl,TABLE2_BOX
        ld bc,TABLE_BOX_SIZE
        call fill
        pop de
        ld e,d
        ld hl,TABLE1_BOX
        ld bc,TABLE_BOX_SIZE
        call fill
        pop bc
        ret

; Darkens the active palette box, steps to the next palette, outputs it, lights its box. Keeps BC.
next_palette:
        push bc
        ld a,(palette_step)
        ld e,UNLIT
        call draw_palette_box
        ld a,(palette_step)
        inc a
        and 7
        ld (palette_step),a
        ld e,a
        ld d,0
        ld hl,palettes
        add hl,de
        ld a,(hl)
        port_out 0C1h
        ld a,(palette_step)
        ld e,LIT
        call draw_palette_box
        pop bc
        ret

; A: palette step, E: fill byte.
draw_palette_box:
        ld b,a
        add a,a
        add a,a
        add a,a
        sub b                   ; 7 * step
        ld hl,PALETTE_BOXES
        add a,l
        ld l,a
        ld bc,PALETTE_BOX_SIZE
        jp fill

; ---- The whole card, once -----------------------------------------------------------------------

draw_card:
        ld hl,COLOUR_BAR
        ld e,000h
        call bar_segment
        ld e,0F0h
        call bar_segment
        ld e,00Fh
        call bar_segment
        ld e,0FFh
        call bar_segment
        ld hl,COLOUR_DIGITS
        ld de,4*256 + 16
        call label_run

        ld hl,MAIN_BIT_LABELS
        ld de,8*256 + 5         ; D: count, E: byte step
        call label_run
        ld hl,EXTRA_BIT_LABELS
        ld de,4*256 + 5
        call label_run
        ld hl,MAIN_ROW_LABELS
        ld bc,8*256 + 0         ; B: rows, C: first glyph
        call row_labels
        ld hl,EXTRA_ROW_LABELS
        ld bc,4*256 + 0
        call row_labels

        ld hl,MAIN_GRID
        ld (grid),hl
        ld a,8
        call blank_grid
        ld hl,EXTRA_GRID
        ld (grid),hl
        ld a,4
        call blank_grid

        ld hl,TABLE_LABELS + 44
        ld a,GLYPH_F
        call label_glyph
        ld hl,TABLE_LABELS + 45
        ld a,1
        call label_glyph
        ld hl,TABLE_LABELS + 48
        ld a,1
        call label_glyph
        ld hl,TABLE_LABELS + 56
        ld a,2
        call label_glyph
        call draw_tables

        ld hl,PALETTE_F2
        ld a,GLYPH_F
        call label_glyph
        ld hl,PALETTE_F2 + 1
        ld a,2
        call label_glyph
        ld hl,PALETTE_DIGITS
        ld de,8*256 + 7
        call label_run
        ld c,0
dc_palette:
        ld a,c
        ld e,UNLIT
        ld hl,palette_step
        cp (hl)
        jp nz,dc_box
        ld e,LIT
dc_box:
        push bc
        call draw_palette_box
        pop bc
        inc c
        ld a,c
        cp 8
        jp nz,dc_palette
        ret

; HL: top left of a 16-byte segment of the colour bar, E: its byte. Leaves HL at the next one.
bar_segment:
        push hl
        ld bc,COLOUR_BAR_SIZE
        call fill
        pop hl
        ld de,16
        add hl,de
        ret

; Glyphs 0, 1, 2, ... in a row from HL. D: count, E: bytes between glyphs.
label_run:
        ld c,0
lr_glyph:
        push hl
        push de
        push bc
        ld a,c
        call label_glyph
        pop bc
        pop de
        pop hl
        ld a,l
        add a,e
        ld l,a
        ld a,h
        adc a,0
        ld h,a
        inc c
        dec d
        jp nz,lr_glyph
        ret

; Glyphs C, C+1, ... down from HL, one per grid row. B: count.
row_labels:
        push hl
        push bc
        ld a,c
        call label_glyph
        pop bc
        pop hl
        ld de,ROW_PITCH
        add hl,de
        inc c
        dec b
        jp nz,row_labels
        ret

; Draws every cell of the first A rows and A columns of `grid` unlit.
blank_grid:
        dec a
        ld (cell_row),a         ; the last row and column
bg_row:
        push af
        ld a,(cell_row)
        ld c,a
bg_cell:
        pop af
        push af
        push bc
        ld e,UNLIT
        call draw_cell
        pop bc
        dec c
        jp p,bg_cell
        pop af
        dec a
        jp p,bg_row
        ret

; ---- Drawing ------------------------------------------------------------------------------------

; A: row, C: column of the cell in `grid`, E: fill byte.
draw_cell:
        ld b,a
        add a,a
        add a,a
        add a,b                 ; 5 * row: ROW_PITCH is 5 pages
        ld b,a
        ld a,c
        add a,a
        add a,a
        add a,c                 ; 5 * column
        ld hl,(grid)
        add a,l                 ; a grid row never crosses a page
        ld l,a
        ld a,h
        add a,b
        ld h,a
        ld bc,CELL_SIZE
        ; fall through

; Fills B rows of C bytes from HL with E.
fill:
        push hl
        ld d,c
fl_byte:
        ld (hl),e
        inc hl
        dec d
        jp nz,fl_byte
        pop hl
        ld a,l
        add a,ROW_BYTES
        ld l,a
        jp nc,fl_row
        inc h
fl_row:
        dec b
        jp nz,fill
        ret

; Glyph A in colour index 1 at HL.
label_glyph:
        ld c,LABEL
        ; fall through

; Glyph A (5 rows, pixels 1-3 of a byte) at HL, its pattern ANDed with the colour mask C.
glyph:
        ex de,hl
        ld b,a
        add a,a
        add a,a
        add a,b
        ld l,a
        ld h,0
        push bc
        ld bc,font
        add hl,bc
        pop bc
        ld b,5
gl_row:
        ld a,(hl)
        and c
        ld (de),a
        inc hl
        ld a,e
        add a,ROW_BYTES
        ld e,a
        jp nc,gl_next
        inc d
gl_next:
        dec b
        jp nz,gl_row
        ret

; ---- Data ---------------------------------------------------------------------------------------

; Digits 0-7 and F, 3 x 5 pixels, each row's pattern in both nibbles of its byte.
font:
        defb 77h, 55h, 55h, 55h, 77h    ; 0
        defb 22h, 66h, 22h, 22h, 77h    ; 1
        defb 77h, 11h, 77h, 44h, 77h    ; 2
        defb 77h, 11h, 33h, 11h, 77h    ; 3
        defb 55h, 55h, 77h, 11h, 11h    ; 4
        defb 77h, 44h, 77h, 11h, 77h    ; 5
        defb 77h, 44h, 77h, 55h, 77h    ; 6
        defb 77h, 11h, 11h, 11h, 11h    ; 7
        defb 77h, 44h, 66h, 44h, 44h    ; F

; The palettes F2 steps through; the image starts with the first one in latch 0xC1.
palettes:
        defb 8Fh, 0Eh, 0Dh, 0Bh, 10h, 20h, 40h, 7Fh

palette_step:   defb 0
fkeys_seen:     defb 0          ; extra row 1 at the previous look
cell_row:       defb 0
grid:           defw 0          ; top left of the grid being drawn
keys_main:      defs 8          ; main rows as drawn
keys_extra:     defs 4          ; extra rows as drawn

        end start
