# The examples of docs/r.md print what the page shows: each "```r" block
# runs from the checkout's top, in one environment for the page, and its
# "#>" lines are the output expected.

page_blocks <- function(page) {
  lines <- readLines(page)
  starts <- which(lines == "```r")
  ends <- which(lines == "```")
  lapply(starts, function(s) lines[(s + 1):(min(ends[ends > s]) - 1)])
}

test_that("docs/r.md's examples print what the page shows", {
  need(requireNamespace("sf", quietly = TRUE), "the page's sf example needs sf")
  page <- file.path(checkout(), "docs", "r.md")
  blocks <- page_blocks(page)
  expect_gt(length(blocks), 2)
  old <- setwd(checkout())
  on.exit(setwd(old))
  env <- new.env(parent = globalenv())
  for (block in blocks) {
    shown <- startsWith(block, "#>")
    out <- capture.output(for (e in parse(text = block[!shown])) {
      v <- withVisible(eval(e, env))
      if (v$visible) print(v$value)
    })
    expect_identical(out, sub("^#> ?", "", block[shown]), label = block[1])
  }
})
