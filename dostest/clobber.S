# The INT 21h handler that CLOBBER.COM (clobber.cpp) leaves resident: the
# call goes on to the handler before it, as an interrupt would, and comes
# back with ESI and EDI changed and the flags DOS returned, its carry
# among them.
	.code16
	.section .text.clobberHandler, "ax"
	.globl clobberHandler
clobberHandler:
	sti
	pushfw
	lcallw *%cs:clobberPrevious
	movl $0x5a5a5a5a, %esi
	movl $0xa5a5a5a5, %edi
	lretw $2

	.section .bss.clobberPrevious, "aw", @nobits
	.globl clobberPrevious
	.balign 4
clobberPrevious:
	.skip 4

	.section .note.GNU-stack, "", @progbits
