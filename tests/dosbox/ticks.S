// ticks.com: prints the BIOS tick count (INT 1Ah AH=00h, CX:DX) as eight hex digits and a line
// end on standard output, so that a batch file can record the system clock before and after a
// program runs.
	.code16
	.text
	.globl _start
_start:
	movb $0x00, %ah
	int $0x1A
	movw %cx, %si
	shll $16, %esi
	movw %dx, %si
	movw $8, %cx
1:	roll $4, %esi
	movw %si, %dx
	andb $0x0F, %dl
	addb $'0', %dl
	cmpb $'9', %dl
	jbe 2f
	addb $('A' - '9' - 1), %dl
2:	movb $0x02, %ah
	int $0x21
	loop 1b
	movb $0x02, %ah
	movb $0x0D, %dl
	int $0x21
	movb $0x0A, %dl
	int $0x21
	movw $0x4C00, %ax
	int $0x21
