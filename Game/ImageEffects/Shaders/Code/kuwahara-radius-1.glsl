const int kRadius = 1;
