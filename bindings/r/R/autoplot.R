# ggplot2::autoplot() of a result, registered when ggplot2 is installed: the
# map that plot() draws, as a ggplot object a reader can restyle.

autoplot.zonaris_wombling <- function(object, layer = 1L, alpha = 0.05, points = TRUE, ...) {
  index <- .zn_layer_index(object, layer)
  name <- names(object$layers)[index]
  cells <- as.data.frame(object, layer = index)
  l <- object$layers[[index]]
  shown <- .zn_shown(l)
  cells$shown <- cells[[shown$quantity]]
  valued <- cells[cells$status == 0L & is.finite(cells$shown), ]
  tested <- !is.null(l$q)
  valued$shade <- if (tested) ifelse(is.finite(valued$q) & valued$q < alpha, "significant", "not significant") else "value"
  kinds <- c("2" = "unsupported", "3" = "not finite")
  without <- cells[cells$status %in% c(2L, 3L) | cells$status < 0L, ]
  without$kind <- ifelse(without$status < 0L, "failed cell", kinds[as.character(without$status)])
  label <- shown$label
  p <- ggplot2::ggplot(valued, ggplot2::aes(x = .data$x, y = .data$y)) +
    ggplot2::geom_raster(ggplot2::aes(fill = .data$shown, alpha = .data$shade)) +
    ggplot2::scale_fill_viridis_c(name = label) +
    ggplot2::scale_alpha_manual(values = c(significant = 1, value = 1, "not significant" = 0.35),
                                guide = if (tested) "legend" else "none", name = NULL)
  if (nrow(without)) {
    p <- p + ggplot2::geom_raster(data = without, ggplot2::aes(colour = NULL), fill = "#A0A0A0",
                                  inherit.aes = TRUE)
  }
  if (tested) {
    for (which in c("q", "p_fwer")) {
      style <- .zn_outline_styles[[which]]
      cells$inside <- ifelse(is.finite(cells[[which]]) & cells[[which]] < alpha, 1, 0)
      if (any(cells$inside == 1)) {
        p <- p + ggplot2::geom_contour(data = cells, ggplot2::aes(z = .data$inside), breaks = 0.5,
                                       colour = style$col, linetype = style$lty,
                                       linewidth = style$lwd / 2)
      }
    }
  }
  if (isTRUE(points)) {
    samples <- data.frame(x = object$coords[, 1], y = object$coords[, 2])
    p <- p + ggplot2::geom_point(data = samples, shape = 21, fill = "white", size = 0.9,
                                 stroke = 0.3)
  }
  p + ggplot2::coord_equal() + ggplot2::labs(title = .zn_map_title(object, name)) +
    ggplot2::theme_minimal()
}
