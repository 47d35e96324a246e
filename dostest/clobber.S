# The INT 21h handler that CLOBBER.COM (clobber.cpp) leaves resident: the
# call goes on to the handler before it, as an interrupt would, and comes
# back with the flags DOS returned, its carry among them. Unless the
# program that called is the shell that ran CLOBBER.COM, which counts on
# them, ESI and EDI come back changed.
	.code16
	.section .text.clobberHandler, "ax"
	.globl clobberHandler
clobberHandler:
	sti
	pushfw
	lcallw *%cs:clobberPrevious
	pushfw
	pushw %ax
	pushw %bx
	# The current PSP (AH=51h), in BX.
	movb $0x51, %ah
	pushfw
	lcallw *%cs:clobberPrevious
	cmpw %cs:clobberShell, %bx
	popw %bx
	popw %ax
	je 1f
	movl $0x5a5a5a5a, %esi
	movl $0xa5a5a5a5, %edi
1:	popfw
	lretw $2

	.section .bss.clobberPrevious, "aw", @nobits
	.globl clobberPrevious
	.balign 4
clobberPrevious:
	.skip 4
	.globl clobberShell
clobberShell:
	.skip 2

	.section .note.GNU-stack, "", @progbits
