// The program's ways in and out of its code segment on a real 386 under DOS: the header the
// executable writer reads, the start-up, the INT thunk and the timer interrupt's entry.
//
// The compiler's 16-bit code addresses memory through 32-bit registers and keeps pointers to
// stack objects that it reads through DS, and its string instructions assume ES: code,
// variables and both stacks share one segment (CS = DS = ES = SS), and every offset in it stays
// below 64 KiB (the linker script checks). Calls push 4-byte return addresses (calll / retl).

#define REGS_EAX 0
#define REGS_EBX 4
#define REGS_ECX 8
#define REGS_EDX 12
#define REGS_ESI 16
#define REGS_EDI 20
#define REGS_EBP 24
#define REGS_DS 30
#define REGS_ES 32
#define REGS_FLAGS 38

	.code16
	.section .text.header, "ax"
	// Read by the executable writer: where the code starts and where its parts are.
	.globl zurg_code_header
zurg_code_header:
	.ascii "ZURGCODE"
	.word zurg_start          // entry point
	.word zurg_timer_entry    // the timer interrupt's entry
	.word zurg_main_stack_top // initial stack pointer
	.word 0                   // reserved
	.long __code_end          // bytes of the code segment, uninitialised data included

	.text

// DOS enters with CS at the start of the load module, DS = ES = the program segment prefix.
	.globl zurg_start
zurg_start:
	cli
	movw %cs, %ax
	movw %ax, %ss
	movl $zurg_main_stack_top, %esp
	movw %es, %dx
	movw %ax, %ds
	movw %ax, %es
	xorl %ebp, %ebp
	cld
	sti
	// The process must not end while the timer handler is installed: Ctrl-Break (INT 23h, which
	// DOS raises at its next console call, the bell after a save) is ignored, and a disk error
	// (INT 24h) fails the DOS call, which the save then reports, rather than asking the user
	// whether to abort. DOS puts both vectors back from the program segment prefix at the end.
	pushw %dx
	movw $0x2523, %ax
	movw $zurg_ignore_break, %dx
	int $0x21
	movw $0x2524, %ax
	movw $zurg_fail_disk_error, %dx
	int $0x21
	popw %dx
	movzwl %dx, %eax          // regparm: the program segment prefix
	calll zurg_dos_main       // never returns: the program ends through INT 21h AH=4Ch
1:	hlt
	jmp 1b

zurg_ignore_break:
	iretw                     // IRET: DOS carries on with the call it was making
zurg_fail_disk_error:
	movb $3, %al              // fail the call (DOS 3.1 and later)
	iretw

// void zurg_int_call(u32 n, Regs* r), regparm(3): EAX = n, EDX = r.
// INT n, as the processor does it, through the vector table: FLAGS, CS and IP on the stack, IF
// cleared, the vector's target entered; its IRET comes back to 2: below. Every register of the
// file goes in and comes out; nothing is kept outside the stack.
	.globl zurg_int_call
zurg_int_call:
	pushal
	pushw %ds
	pushw %es
	pushw %fs
	pushw %gs
	pushl %edx                // r, found again after the call
	movl %edx, %ebx
	movzbl %al, %eax
	xorw %cx, %cx
	movw %cx, %fs
	pushfw                    // the frame the handler's IRET pops: FLAGS, CS, IP
	pushw %cs
	pushw $2f
	pushl %fs:(,%eax,4)       // the vector: offset, then segment, for the far return below
	pushw REGS_DS(%ebx)
	pushl REGS_EBX(%ebx)
	movl REGS_EAX(%ebx), %eax
	movl REGS_ECX(%ebx), %ecx
	movl REGS_EDX(%ebx), %edx
	movl REGS_ESI(%ebx), %esi
	movl REGS_EDI(%ebx), %edi
	movl REGS_EBP(%ebx), %ebp
	movw REGS_ES(%ebx), %es
	popl %ebx
	popw %ds
	cli
	lretw
2:	movzwl %sp, %esp          // the offset is ours again, whatever a service did to the top half
	pushfw
	pushw %ds
	pushl %ebx
	movw %ss, %bx
	movw %bx, %ds
	movl 8(%esp), %ebx        // r
	movl %eax, REGS_EAX(%ebx)
	movl %ecx, REGS_ECX(%ebx)
	movl %edx, REGS_EDX(%ebx)
	movl %esi, REGS_ESI(%ebx)
	movl %edi, REGS_EDI(%ebx)
	movl %ebp, REGS_EBP(%ebx)
	movw %es, REGS_ES(%ebx)
	popl %eax
	movl %eax, REGS_EBX(%ebx)
	popw %ax
	movw %ax, REGS_DS(%ebx)
	popw %ax
	movw %ax, REGS_FLAGS(%ebx)
	popl %edx
	popw %gs
	popw %fs
	popw %es
	popw %ds
	popal
	retl

// INT 08h: reached by the JMP FAR in the image's timer slot, with interrupts disabled and the
// interrupted code's IP, CS and FLAGS on its own stack. Saves every register (FS and GS too: the
// interrupted code may be in the middle of a far access), moves to the handler's private stack
// in the code segment, runs the handler, and then either leaves by a far return to the vector
// the handler chains to, with every register as the interrupt found it and its return frame
// untouched, so that the old handler finishes the interrupt; or returns with IRET.
//
// The handler enables interrupts before its end-of-interrupt, so a tick that is already due is
// delivered while this one is still on the private stack: such a tick goes on below it on the
// same stack rather than starting again at the top.
	.globl zurg_timer_entry
zurg_timer_entry:
	pushl $0                  // where the chain target goes, for the far return
	pushal
	pushw %ds
	pushw %es
	pushw %fs
	pushw %gs
	movw %ss, %dx
	movl %esp, %ecx
	movw %cs, %ax
	cmpw %ax, %dx
	jne 1f
	cmpl $zurg_timer_stack, %ecx
	jb 1f
	cmpl $zurg_timer_stack_top, %ecx
	jbe 2f
1:	movw %ax, %ss             // a move to SS holds interrupts off for the next instruction
	movl $zurg_timer_stack_top, %esp
2:	pushw %dx
	pushl %ecx
	movw %ax, %ds
	movw %ax, %es
	cld
	calll zurg_timer_c        // EAX: the far address to chain to, or 0
	popl %ecx
	popw %dx
	movw %dx, %ss
	movl %ecx, %esp
	movl %eax, %ss:40(%esp)
	testl %eax, %eax          // pops leave the flags alone
	popw %gs
	popw %fs
	popw %es
	popw %ds
	popal
	jnz 3f
	leal 4(%esp), %esp
	iretw
3:	lretw

	.bss
	.balign 16
zurg_timer_stack:
	.space 2048
	.globl zurg_timer_stack_top
zurg_timer_stack_top:
	.balign 16
zurg_main_stack:
	.space 6144
	.globl zurg_main_stack_top
zurg_main_stack_top:
