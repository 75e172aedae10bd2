# The two entry points of the project; everything else lives in scripts/.
.PHONY: demo test

demo:
	bash scripts/demo.sh

test:
	bash scripts/test.sh
