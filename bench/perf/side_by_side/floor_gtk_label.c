/* Floor: a GTK 3 window with one label that shows the time, updated once a
   second: what any GTK program pays to show a clock. */
#include <gtk/gtk.h>
#include <time.h>

static gboolean Tick(gpointer label) {
  char text[64];
  time_t t = time(NULL);
  struct tm local;
  localtime_r(&t, &local);
  strftime(text, sizeof text, "%H:%M:%S", &local);
  gtk_label_set_text(GTK_LABEL(label), text);
  return G_SOURCE_CONTINUE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 240, 184);
  GtkWidget* label = gtk_label_new("");
  gtk_container_add(GTK_CONTAINER(window), label);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  Tick(label);
  g_timeout_add_seconds(1, Tick, label);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
