# The INT 21h handler that FAULT.COM (fault.cpp) leaves resident: unless
# the program that called is the shell that ran FAULT.COM, an open in
# compatibility mode fails, AX=4400h on handle 1 fails with a console's
# word in DX, and closing handle 1 reports a write fault once it is closed.
# Every other call goes on to the handler before it, as an interrupt would.
	.code16
	.set SHARING_VIOLATION, 32
	.set INVALID_FUNCTION, 1
	.set WRITE_FAULT, 29
	.set CONSOLE_WORD, 0x80d3
	.set SHARING_MODE, 0x70
	.set CARRY, 1

	.section .text.faultHandler, "ax"
	.globl faultHandler
faultHandler:
	sti
	pushw %ax
	pushw %bx
	# The current PSP (AH=51h), in BX.
	movb $0x51, %ah
	pushfw
	lcallw *%cs:faultPrevious
	cmpw %cs:faultShell, %bx
	popw %bx
	popw %ax
	je .Lpass
	cmpb $0x3d, %ah
	je .Lopen
	cmpw $0x4400, %ax
	je .Ldevice
	cmpb $0x3e, %ah
	je .Lclose
.Lpass:
	ljmpw *%cs:faultPrevious

.Lopen:
	testb $SHARING_MODE, %al
	jnz .Lpass
	movw $SHARING_VIOLATION, %ax
	jmp .Lfail
.Ldevice:
	cmpw $1, %bx
	jne .Lpass
	movw $CONSOLE_WORD, %dx
	movw $INVALID_FUNCTION, %ax
	jmp .Lfail
.Lclose:
	cmpw $1, %bx
	jne .Lpass
	pushfw
	lcallw *%cs:faultPrevious
	movw $WRITE_FAULT, %ax

# Back to the caller with its flags and the carry set.
.Lfail:
	pushw %bp
	movw %sp, %bp
	orw $CARRY, 6(%bp)
	popw %bp
	iretw

	.section .bss.faultPrevious, "aw", @nobits
	.globl faultPrevious
	.balign 4
faultPrevious:
	.skip 4
	.globl faultShell
faultShell:
	.skip 2

	.section .note.GNU-stack, "", @progbits
