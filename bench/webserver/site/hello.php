Hello, <?php echo "world"; ?>!
